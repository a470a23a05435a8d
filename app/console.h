#pragma once

// What the command line asks of the system, in UTF-8 on every platform: its
// arguments, and writing to standard output or standard error. On Windows
// the arguments arrive as UTF-16 and a console is written in UTF-16, so that
// Japanese shows whatever the console's code page; redirected output is UTF-8.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The program's arguments, without its name.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

void Write(std::FILE* stream, std::string_view text);

// Standard input as the bytes that were sent: Windows would otherwise turn
// CRLF into LF and end the input at the first Ctrl-Z.
std::FILE* BinaryStdin();
