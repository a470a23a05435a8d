#pragma once

// What the command line asks of the system, in UTF-8 on every platform: its
// arguments, and writing to standard output or standard error. On Windows
// the arguments arrive as UTF-16 and a console is written in UTF-16, so that
// Japanese shows whatever the console's code page. Text redirected to a file
// or a pipe is in the code page Windows reads it in, as `type`, Notepad and
// a batch file's own `echo` do: the console's output code page where the
// program has a console (932 on a Japanese Windows, UTF-8 after chcp 65001),
// else the ANSI code page; a character the code page lacks becomes "?". A
// code page that cannot hold the report's Japanese labels at all (1252 on
// an English Windows) gets UTF-8. Data (JSON, a picture) is UTF-8 always.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The program's arguments, without its name.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Made ready before anything else: a standard stream that was closed is
// held open for reading only, so that writing to it fails as it should
// rather than into a file opened later, and a file-size limit fails a
// write instead of ending the program unannounced. A closed pipe still ends
// it, as it ends other Unix tools.
void PrepareStandardStreams();

// From now on, standard output is data, written as the UTF-8 it is.
void StandardOutputIsData();

// False when the text could not all be written (disk full, a closed
// stream, a file-size limit); errno then says why.
bool Write(std::FILE* stream, std::string_view text);

// Standard output written and flushed, or else one line on standard error
// that says why, and false.
bool WriteStandardOutput(std::string_view text);
bool FlushStandardOutput();

// That one line, for a write that failed with `error` (an errno value; 0
// when the system gave none).
void ReportStandardOutputFailure(int error);

// Whether the program was started with standard input closed (<&-), which
// is then no empty file but a fault of its own.
bool StandardInputWasClosed();

// Standard input as the bytes that were sent: Windows would otherwise turn
// CRLF into LF and end the input at the first Ctrl-Z.
std::FILE* BinaryStdin();
