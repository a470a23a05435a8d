#pragma once

// What `yotsubane` answers without opening its window: --help and
// --version, printed on standard output (exit status 0), and an option it
// does not know, one line on standard error naming it and one pointing to
// --help (exit status 2). Qt's own options (-platform, -style, …, with one
// dash or two) are left for Qt. None for arguments that open the window.

#include <optional>

std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv);
