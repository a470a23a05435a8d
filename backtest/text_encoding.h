#pragma once

// Telling UTF-8 from Shift_JIS one line at a time. A line break is never
// part of a character in either, nor is a quote or a separator, so a file
// can be split into lines before it is decoded.

#include <cstddef>
#include <string>
#include <string_view>

namespace backtest {

bool IsAscii(std::string_view text);

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(std::string_view text);

// The length of the well-formed UTF-8 character that starts at `at`, or 0
// when none starts there.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at);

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
