#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>

#include "backtest.h"

namespace backtest {
namespace {

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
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
            // Only the second byte gets a narrower range. E0 needs A0 or more (no overlong forms),
            // and ED allows at most 9F (no surrogates: ED A0 80 would be U+D800). F0 and F4 below
            // are bounded the same way.
            if (byte == 0xE0) low = 0xA0;
            if (byte == 0xED) high = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            if (byte == 0xF0) low = 0x90;
            if (byte == 0xF4) high = 0x8F;
        } else {
            // C0, C1, F5 to FF and a stray continuation byte cannot start a sequence.
            return false;
        }
        // A sequence cut off by the end of the text fails.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

#ifdef _WIN32

// Code page 932 through the system's converter, by way of UTF-16.
std::string FromShiftJis(const std::string& bytes) {
    const auto fail = [] { return PriceFileError(0, "the file is neither UTF-8 nor Shift_JIS"); };
    const int length = static_cast<int>(bytes.size());
    // A first call with no buffer returns the needed length. Zero means invalid bytes; empty input
    // never gets here, since it passes IsUtf8.
    const int wide_size = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (wide_size == 0) throw fail();
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), wide_size);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
    return out;
}

#else

std::string FromShiftJis(const std::string& bytes) {
    const iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw PriceFileError(0, "this system cannot decode Shift_JIS");
    }
    // This is a first guess at the size. iconv advances in and in_left itself, so on E2BIG the
    // buffer doubles and the loop resumes where it stopped, with out_at recomputed because
    // resizing may move the data.
    std::string out(bytes.size() * 3 / 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    std::size_t written = 0;
    while (in_left > 0) {
        char* out_at = out.data() + written;
        std::size_t out_left = out.size() - written;
        const std::size_t result = iconv(converter, &in, &in_left, &out_at, &out_left);
        written = out.size() - out_left;
        if (result != static_cast<std::size_t>(-1)) break;
        // Any other error, such as an invalid or truncated sequence, fails the whole file.
        if (errno != E2BIG) {
            iconv_close(converter);
            throw PriceFileError(0, "the file is neither UTF-8 nor Shift_JIS");
        }
        out.resize(out.size() * 2);
    }
    iconv_close(converter);
    out.resize(written);
    return out;
}

#endif

}  // namespace

std::string DecodeText(std::string bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (IsUtf8(bytes)) {
        if (std::string_view(bytes).substr(0, 3) == kByteOrderMark) bytes.erase(0, 3);
        return bytes;
    }
    return FromShiftJis(bytes);
}

}  // namespace backtest
