#pragma once

// A file, or one stock of a file, that could not be backtested, and the one
// line that says so, for the command line and the windows alike.

#include <cstddef>
#include <optional>
#include <string>

#include "messages/language.h"
#include "messages/message.h"

namespace backtest {

struct NamedFault {
    std::string file;
    std::optional<std::string> code;
    std::size_t line;  // 0: no line
    messages::Message what;  // the JSON's "fault" is its English, for scripts
};

// A fault as one line says it, in `language`: "FILE:LINE: code CODE: WHAT",
// the file's name cut to its last 40 characters ("standard input" for "-"),
// without the line or the code where there is none.
std::string FaultText(const NamedFault& fault, messages::Language language);

// Why a file could not be opened, from errno.
messages::Message CannotBeRead(int error_number);

// A folder given as a price file (Windows says only "Permission denied").
messages::Message IsAFolder();

// A folder given to a list, with none of the files price files are named so.
messages::Message HoldsNoPriceFiles();

// A name in a folder that a price file's might be but for what it is.
messages::Message NotARegularFile();

}  // namespace backtest
