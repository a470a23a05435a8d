#pragma once

// The text encodings of price files: telling UTF-8 from Shift_JIS one line
// at a time (a line break is never part of a character in either, nor is a
// quote or a separator, so a file can be split into lines before it is
// decoded), and UTF-16 known by its byte-order mark.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace backtest {

// The encodings a price file may be in, as --help, the docs and the manual
// pages name them: UTF-8 (a byte-order mark skipped), else Shift_JIS (code
// page 932), or UTF-16 that begins with its byte-order mark.
inline constexpr std::string_view kTextEncodings[] = {"UTF-8", "Shift_JIS", "UTF-16"};

bool IsAscii(std::string_view text);

// The text without the blanks that exports leave around a cell: space, tab,
// CR, U+3000 and U+00A0.
std::string_view WithoutBlanks(std::string_view text);

// Whether two short texts (a code, a date) are the same: a loop the
// compiler keeps inline, where a call to memcmp cost a row of a market file
// more than the comparison.
inline bool SameShortText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// An ASCII letter in lower case; any other byte as it is.
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(std::string_view text);

// The length of the well-formed UTF-8 character that starts at `at`, or 0
// when none starts there.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at);

// UTF-16 to UTF-8 as it arrives, in pieces of any size, as spreadsheets
// save "Unicode text" (the byte-order mark already taken off).
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool big_endian) : big_endian_(big_endian) {}

    // Appends the UTF-8 of `bytes` to `out`; false at a surrogate without
    // its other half, with what came before it appended.
    [[nodiscard]] bool Decode(std::string_view bytes, std::string& out);
    // Whether the text ended between two characters.
    bool whole() const { return !odd_byte_ && high_ == 0; }

private:
    bool big_endian_;
    std::optional<unsigned char> odd_byte_;  // the first byte of a unit cut by the piece's end
    char16_t high_ = 0;  // a high surrogate, waiting for its low half
};

// Whether `text` could be code page 932 by the shape of its bytes: each
// lead byte (0x81-0x9F, 0xE0-0xFC) followed by a trail byte (0x40-0x7E,
// 0x80-0xFC). The converter may still refuse a character the shape allows;
// never the other way round.
bool HasShiftJisShape(std::string_view text);

// Code page 932 to UTF-8, through the system's converter.
class ShiftJisDecoder {
public:
    ShiftJisDecoder();
    ~ShiftJisDecoder();
    ShiftJisDecoder(const ShiftJisDecoder&) = delete;
    ShiftJisDecoder& operator=(const ShiftJisDecoder&) = delete;

    // `text` as UTF-8 into `out`; false when it is not Shift_JIS.
    bool Decode(std::string_view text, std::string& out);

private:
    void* converter_;
};

}  // namespace backtest
