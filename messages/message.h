#pragma once

// A message for the user, kept apart from its language until it is shown:
// its English text, which is also its key in a translation catalog, and the
// figures and names put into it. "{1}", "{2}"... in the text mark where the
// arguments go, so that a translation may put them in another order.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace messages {

// What goes in a placeholder: shown as it is (a file name, a number), or a
// phrase that is itself put in the user's language (why a file failed).
struct Argument {
    Argument(std::string text_in) : text(std::move(text_in)) {}
    Argument(const char* text_in) : text(text_in) {}
    std::string text;
    bool is_phrase = false;
};

struct Message {
    std::string_view text;  // a string literal: it outlives the message
    std::vector<Argument> args;
};

// The catalog finds a text by the literal written here, so each message is
// made by one of these two: translators' tools find them by these names.
template <typename... Args>
Message Msg(std::string_view text, Args&&... args) {
    return Message{text, {Argument(std::forward<Args>(args))...}};
}
inline Argument Phrase(std::string_view text) {
    Argument phrase{std::string(text)};
    phrase.is_phrase = true;
    return phrase;
}

// Why a file could not be read or written, from an errno value: the usual
// reasons in glibc's words, which the catalog translates, so that they read
// the same on every platform; others as the system words them; EIO for 0.
Argument SystemError(int error_number);

}  // namespace messages
