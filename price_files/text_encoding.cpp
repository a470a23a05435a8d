/*
 * Checks which text encoding a price file's bytes are in and turns them into UTF-8. IsAscii,
 * IsUtf8 and HasShiftJisShape only inspect bytes. Utf16Decoder converts UTF-16 pieces as they
 * arrive and keeps an odd byte and a pending high surrogate between calls, so a piece may end
 * anywhere. ShiftJisDecoder converts a whole text at once through the platform's converter: code
 * page 932 on Windows, iconv elsewhere. WithoutBlanks and Utf8CharacterLength are cell helpers
 * built on the same byte rules.
 */
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <cstring>

#include "price_files/price_file_error.h"
#include "price_files/text_encoding.h"

namespace backtest {

bool IsAscii(std::string_view text) {
    // Eight bytes at a time: the common case is a file with no other text.
    std::size_t i = 0;
    // The mask holds the high bit of each of the eight bytes, so any byte of 0x80 or above fails
    // the word whatever the byte order; memcpy reads it without an aligned load.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (word & 0x8080808080808080ULL) return false;
    }
    // The last one to seven bytes, one at a time.
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

namespace {

// One to four bytes by the code point's size, e.g. U+3042 gives E3 81 82. Callers never pass a
// surrogate.
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

bool Utf16Decoder::Decode(std::string_view bytes, std::string& out) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A unit takes two bytes; a first byte left at a piece's end waits in odd_byte_ for the
        // next call.
        if (!odd_byte_) {
            odd_byte_ = static_cast<unsigned char>(bytes[at++]);
            continue;
        }
        const auto second = static_cast<unsigned char>(bytes[at++]);
        const auto unit = static_cast<char16_t>(big_endian_ ? (*odd_byte_ << 8) | second : (second << 8) | *odd_byte_);
        odd_byte_.reset();
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A waiting high surrogate must be followed by a low one: D83D DE00 gives 0x10000 +
        // 0x3D·1024 + 0x200 = U+1F600. A second high surrogate fails here as well.
        if (high_ != 0) {
            if (!low) return false;
            AppendUtf8(0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00), out);
            high_ = 0;
        } else if (high) {
            high_ = unit;
        } else if (low) {
            return false;
        } else {
            AppendUtf8(unit, out);
        }
    }
    // True even with a byte or a high surrogate still waiting; whole() tells the caller whether
    // the text ended cleanly.
    return true;
}

namespace {

// The byte length of the blank at `at` (or just before it when `backwards`), 0 where there is
// none; the last two are U+3000 and U+00A0 in UTF-8.
std::size_t BlankAt(std::string_view text, std::size_t at, bool backwards) {
    for (const std::string_view blank : {" ", "\t", "\r", "\xE3\x80\x80", "\xC2\xA0"}) {
        if (backwards ? text.substr(0, at).ends_with(blank) : text.substr(at).starts_with(blank)) return blank.size();
    }
    return 0;
}

}  // namespace

std::string_view WithoutBlanks(std::string_view text) {
    // Most cells have no blank at either end: their end bytes tell at once.
    const auto could_be_blank = [](char end) {
        const auto byte = static_cast<unsigned char>(end);
        return byte == ' ' || byte == '\t' || byte == '\r' || byte >= 0x80;
    };
    // Every blank's first and last bytes are space, tab, CR or 0x80 and above, so ends that are
    // none of these can keep nothing to strip.
    if (text.empty() || (!could_be_blank(text.front()) && !could_be_blank(text.back()))) return text;
    while (std::size_t blank = BlankAt(text, 0, false)) text.remove_prefix(blank);
    while (std::size_t blank = BlankAt(text, text.size(), true)) text.remove_suffix(blank);
    return text;
}

std::size_t Utf8CharacterLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // A continuation byte (0x80–0xBF) gives 0 at once; IsUtf8 on the slice then rejects a cut-off
    // character, a bad trail and an overlong form. `at` must be inside `text`.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size() || !IsUtf8(text.substr(at, length))) return 0;
    return length;
}

bool HasShiftJisShape(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // ASCII and the one-byte half-width katakana (0xA1–0xDF) stand alone; a lead byte at the
        // very end has no trail and fails.
        if ((byte < 0x81 || byte > 0x9F) && (byte < 0xE0 || byte > 0xFC)) continue;
        if (++at == text.size()) return false;
        const auto trail = static_cast<unsigned char>(text[at]);
        if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
    }
    return true;
}

bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            // After E0 a second byte under A0 would be overlong; after ED one over 9F would be a
            // surrogate.
            if (byte == 0xE0) low = 0xA0;
            if (byte == 0xED) high = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            // After F0 a second byte under 90 would be overlong; after F4 one over 8F would pass
            // U+10FFFF.
            if (byte == 0xF0) low = 0x90;
            if (byte == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // Only the second byte has the narrowed range; the later ones are plain continuations.
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

#ifdef _WIN32

ShiftJisDecoder::ShiftJisDecoder() : converter_(nullptr) {}
ShiftJisDecoder::~ShiftJisDecoder() = default;

// By way of UTF-16, with Windows' own tables for code page 932.
bool ShiftJisDecoder::Decode(std::string_view text, std::string& out) {
    out.clear();
    // MultiByteToWideChar fails on an empty input, which would read as text that is not Shift_JIS.
    if (text.empty()) return true;
    const int length = static_cast<int>(text.size());
    // Each conversion runs twice: first with no buffer, to learn the size.
    const int wide_size = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    // MB_ERR_INVALID_CHARS makes a byte sequence code page 932 does not map fail here.
    if (wide_size == 0) return false;
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), wide_size);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
    return true;
}

#else

ShiftJisDecoder::ShiftJisDecoder() : converter_(iconv_open("UTF-8", "CP932")) {
    // iconv_open reports failure as (iconv_t)-1, not null.
    if (converter_ == reinterpret_cast<iconv_t>(-1)) {
        throw PriceFileError(0, messages::Msg("this system cannot decode Shift_JIS"));
    }
}

ShiftJisDecoder::~ShiftJisDecoder() { iconv_close(static_cast<iconv_t>(converter_)); }

bool ShiftJisDecoder::Decode(std::string_view text, std::string& out) {
    // A half-width katakana takes one byte here and three in UTF-8.
    out.resize(text.size() * 3 + 4);
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out_at = out.data();
    std::size_t out_left = out.size();
    const std::size_t result = iconv(static_cast<iconv_t>(converter_), &in, &in_left, &out_at, &out_left);
    // Resets the converter's state, also after a failure, so that the next call starts afresh.
    iconv(static_cast<iconv_t>(converter_), nullptr, nullptr, nullptr, nullptr);
    if (result == static_cast<std::size_t>(-1)) return false;
    // Trims `out` to the bytes iconv wrote.
    out.resize(out.size() - out_left);
    return true;
}

#endif

}  // namespace backtest
