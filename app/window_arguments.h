#pragma once

// What `yotsubane` answers without opening its window: --help and
// --version, printed on standard output (exit status 0), and a usage error
// (an option it does not know), one line on standard error naming it and
// one pointing to --help (exit status 2). Qt's own
// options (-platform, -style, …, with one dash or two) are left for Qt. None
// for arguments that open the window.

#include <optional>
#include <string>
#include <vector>

std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv);

// The price files and folders to open, once Qt has taken its own options:
// the arguments that are not options, and all those after "--".
std::vector<std::string> PriceFileArguments(int argc, const char* const* argv);
