#pragma once

// The one error a price file's reader and its parts (the text encodings,
// the dates, the fields) throw, apart from them all, so that none of them
// needs the reader to say what is wrong.

#include <cstddef>
#include <stdexcept>
#include <utility>

#include "messages/language.h"
#include "messages/message.h"

namespace backtest {

// A fault in a price file; `line` is the line of the file it is on, or 0
// when it belongs to no line (no header, too few trading days). what() is
// the message in English; message() puts it in the user's language.
class PriceFileError : public std::runtime_error {
public:
    PriceFileError(std::size_t line, messages::Message message)
        : std::runtime_error(messages::Say(messages::Language::kEnglish, message)),
          line_(line),
          message_(std::move(message)) {}
    std::size_t line() const { return line_; }
    const messages::Message& message() const { return message_; }

private:
    std::size_t line_;
    messages::Message message_;
};

}  // namespace backtest
