#pragma once

// Text that comes from a file or a command line (a code, a name, a file
// name, a cell), as a report line or a message shows it: on one line, short,
// and harmless to a terminal.

#include <cstddef>
#include <string>
#include <string_view>

namespace backtest {

// Control characters (C0, DEL, C1), bidi controls and the line and paragraph
// separators written visibly (\t, \n, \r, \x1b, \u0085, \u202e, \u2028),
// each byte that is not part of UTF-8 as \xNN, and at most `most`
// characters: the rest is cut and "…" stands for it.
std::string Shown(std::string_view text, std::size_t most = 40);

// A file's path so, shortened in its middle: a longer one keeps its start
// (the drive or the first folder: "C:\", "/home/") and its end, the file's
// name whole where it fits, with "…" between; a name too long for that keeps
// its end.
std::string ShownPath(std::string_view text, std::size_t most = 40);

}  // namespace backtest
