#include "price_files/shown_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "price_files/text_encoding.h"

namespace backtest {
namespace {

std::string Escaped(const char* format, unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The code point of the well-formed UTF-8 character of `length` bytes at `at`.
char32_t CodePointAt(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + i])); };
    switch (length) {
        case 1: return byte(0);
        case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

// Characters that change how the text around them reads without being seen
// (bidi controls turn "A\u202eB.exe" into "Aexe.B"), or that end a line where
// a terminal or a dialog sees one.
bool IsInvisibleControl(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The first `most` characters of `text` as they are shown: a cell of a
// megabyte is cut without being read whole.
std::vector<std::string> ShownCharacters(std::string_view text, std::size_t most) {
    std::vector<std::string> shown;
    for (std::size_t at = 0; at < text.size() && shown.size() < most;) {
        const std::size_t length = Utf8CharacterLength(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 0) {
            shown.push_back(Escaped("\\x%02x", byte));
            ++at;
            continue;
        }
        const char32_t code_point = CodePointAt(text, at, length);
        if (byte == '\n') {
            shown.emplace_back("\\n");
        } else if (byte == '\r') {
            shown.emplace_back("\\r");
        } else if (byte == '\t') {
            shown.emplace_back("\\t");
        } else if (byte < 0x20 || byte == 0x7F) {
            shown.push_back(Escaped("\\x%02x", byte));
        } else if (IsInvisibleControl(code_point)) {
            shown.push_back(Escaped("\\u%04x", static_cast<unsigned>(code_point)));
        } else {
            shown.emplace_back(text.substr(at, length));
        }
        at += length;
    }
    return shown;
}

}  // namespace

std::string Shown(std::string_view text, std::size_t most) {
    const std::vector<std::string> characters = ShownCharacters(text, most + 1);
    std::string out;
    for (std::size_t i = 0; i < characters.size() && i < most; ++i) out += characters[i];
    if (characters.size() > most) out += "…";
    return out;
}

std::string ShownPath(std::string_view text, std::size_t most) {
    // Where each character starts, as Shown steps through the text.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at += std::max<std::size_t>(Utf8CharacterLength(text, at), 1)) {
        starts.push_back(at);
    }
    if (starts.size() <= most) return Shown(text, most);
    // The start: up to the first separator with a name before it, "C:\"
    // or "/home/", and never more than a third of what is shown.
    std::size_t head = 0;
    bool named = false;
    for (std::size_t i = 0; i < starts.size() && head == 0; ++i) {
        const char c = text[starts[i]];
        if ((c == '/' || c == '\\') && named) head = i + 1;
        named = named || (c != '/' && c != '\\');
    }
    head = std::min(head, most / 3);
    const std::size_t tail = most - head - 1;
    return Shown(text.substr(0, starts[head]), head) + "…" + Shown(text.substr(starts[starts.size() - tail]), tail);
}

}  // namespace backtest
