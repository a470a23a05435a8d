/*
 * Makes text printable on one line. Each well-formed UTF-8 character is kept, except line breaks,
 * tabs and control characters, which become backslash escapes, and each byte that starts no
 * character becomes \xNN. Shown cuts the text to a count of such characters and marks the cut with
 * a trailing ellipsis, while ShownTail keeps the last ones and marks its cut with a leading one.
 */
#include "backtest/shown_text.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

#include "backtest/text_encoding.h"

namespace backtest {
namespace {

std::string Escaped(const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The first `most` characters of `text` as they are shown: a cell of a
// megabyte is cut without being read whole.
std::vector<std::string> ShownCharacters(std::string_view text, std::size_t most) {
    std::vector<std::string> shown;
    for (std::size_t at = 0; at < text.size() && shown.size() < most;) {
        const std::size_t length = Utf8CharacterLength(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        // A byte that starts no well-formed character is escaped alone, and stepping goes on at
        // the next byte.
        if (length == 0) {
            shown.push_back(Escaped("\\x%02x", byte));
            ++at;
            continue;
        }
        const auto second = length == 2 ? static_cast<unsigned char>(text[at + 1]) : 0U;
        if (byte == '\n') {
            shown.emplace_back("\\n");
        } else if (byte == '\r') {
            shown.emplace_back("\\r");
        } else if (byte == '\t') {
            shown.emplace_back("\\t");
        } else if (byte < 0x20 || byte == 0x7F) {
            shown.push_back(Escaped("\\x%02x", byte));
        } else if (byte == 0xC2 && second < 0xA0) {  // C1: U+0080 to U+009F
            shown.push_back(Escaped("\\u%04x", second));
        } else {
            shown.emplace_back(text.substr(at, length));
        }
        at += length;
    }
    return shown;
}

}  // namespace

std::string Shown(std::string_view text, std::size_t most) {
    // One character more than `most` is read only to learn whether the text goes on: "abcd" with
    // most 3 gives "abc…".
    const std::vector<std::string> characters = ShownCharacters(text, most + 1);
    std::string out;
    for (std::size_t i = 0; i < characters.size() && i < most; ++i) out += characters[i];
    if (characters.size() > most) out += "…";
    return out;
}

std::string ShownTail(std::string_view text, std::size_t most) {
    // Where the last `most` characters start, found as ShownCharacters
    // steps through the text.
    std::deque<std::size_t> starts;
    // Steps one byte where no character starts, as ShownCharacters does, so these starts line up
    // with its characters.
    for (std::size_t at = 0; at < text.size(); at += std::max<std::size_t>(Utf8CharacterLength(text, at), 1)) {
        starts.push_back(at);
        if (starts.size() > most) starts.pop_front();
    }
    // A text of at most `most` characters keeps its start at 0 and is shown whole.
    if (starts.empty() || starts.front() == 0) return Shown(text, most);
    return "…" + Shown(text.substr(starts.front()), most);
}

}  // namespace backtest
