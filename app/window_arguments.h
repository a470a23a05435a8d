#pragma once

// What the window program answers without opening its window: --help and
// --version (exit status 0), and a usage error, an option it does not know
// (one line naming it and one pointing to --help; exit status 2). On Linux
// Qt's own options (-platform, -style, …, with one dash or two) are left for
// Qt; the Windows program has none. None for arguments that open the window.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct WindowProgram {
    std::string_view name;  // as the usage names it: "yotsubane", "ヨツバネ0_1.exe"
    bool qt_options;        // whether Qt's options are the program's too
    // Where the answers go: the usage and the version to `out`, a usage
    // error to `error`; `out` tells whether it was all written.
    std::function<bool(const std::string&)> out;
    std::function<void(const std::string&)> error;
};

// `args` without the program's name.
std::optional<int> AnswerWithoutWindow(const std::vector<std::string>& args, const WindowProgram& program);

// The price files and folders to open, once Qt has taken its own options:
// the arguments that are not options, and all those after "--".
std::vector<std::string> PriceFileArguments(int argc, const char* const* argv);
