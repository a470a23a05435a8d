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

// What goes in a placeholder: shown as it is (a file name, a number), a
// phrase that is itself put in the user's language (why a file failed), or
// a list of names joined as the language joins them ("Close, 終値" in
// English, "Close、終値" in Japanese).
struct Argument {
    Argument(std::string text_in) : text(std::move(text_in)) {}
    Argument(const char* text_in) : text(text_in) {}
    std::string text;
    bool is_phrase = false;
    std::vector<std::string> list;  // when is_list
    bool is_list = false;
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

template <typename Names>
Argument List(const Names& names) {
    Argument list{std::string()};
    list.is_list = true;
    for (const auto& name : names) list.list.emplace_back(name);
    return list;
}

// Why a file could not be read or written, from an errno value: the usual
// reasons in glibc's words, which the catalog translates, so that they read
// the same on every platform; others as the system words them; EIO for 0.
Argument SystemError(int error_number);

}  // namespace messages
