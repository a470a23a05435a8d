/*
 * Converts text between UTF-8 and UTF-16 with the Windows conversion calls; each function calls
 * twice, first with no buffer to learn the length, then into a string of exactly that length.
 */
#pragma once

// UTF-8, the program's texts, to and from UTF-16, Windows' own.

#include <windows.h>

#include <string>
#include <string_view>

inline std::wstring Utf16(std::string_view text) {
    const int length = static_cast<int>(text.size());
    // Passing the length explicitly means no terminating null is counted or written, and empty
    // input yields a size of 0 and so an empty string.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

inline std::string Utf8(std::wstring_view text) {
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}
