/*
 * Keeps what the window remembers under one key of HKEY_CURRENT_USER: the opened paths as one
 * REG_MULTI_SZ, and each window's frame as a REG_SZ of four comma-separated integers. Reads go
 * through ReadValue, and writes go through WriteValue, which creates the key when it is absent. A
 * value of another type reads as absent. WorkAreas and FrameOf give the monitors' work areas and a
 * window's frame in the same ScreenBox form.
 */
#include "main_window_win32/remembered_registry.h"

#include <charconv>
#include <string_view>

#include "main_window/remembered.h"
#include "wide_text/wide_text.h"

namespace {

// The value `name` of the key, as its type and bytes; none where absent.
std::optional<std::wstring> ReadValue(const char* name, DWORD wanted_type) {
    // The first call asks only for the size in bytes. The second call fills the buffer, and a type
    // other than the wanted one fails either call.
    DWORD type = 0, size = 0;
    const std::wstring value_name = Utf16(name);
    if (RegGetValueW(HKEY_CURRENT_USER, kRememberedKey, value_name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                     nullptr, &size) != ERROR_SUCCESS ||
        type != wanted_type) {
        return std::nullopt;
    }
    // The byte count becomes a count of wchar_t plus one spare. The size is then set to the
    // buffer's whole capacity in bytes, which the second call takes as input.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kRememberedKey, value_name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                     text.data(), &size) != ERROR_SUCCESS ||
        type != wanted_type) {
        return std::nullopt;
    }
    // The second call reports the bytes it copied, so the string is cut to them, ending NULs
    // included.
    text.resize(size / sizeof(wchar_t));
    return text;
}

bool WriteValue(const char* name, DWORD type, const std::wstring& data) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRememberedKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    const bool written = RegSetValueExW(key, Utf16(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                        static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

}  // namespace

std::vector<std::wstring> RememberedOpened() {
    std::vector<std::wstring> paths;
    const std::optional<std::wstring> value = ReadValue(kOpenedName, REG_MULTI_SZ);
    if (!value) return paths;
    // Strings each ended by a NUL, the list by an empty one.
    for (std::size_t at = 0; at < value->size();) {
        // find returns npos when no NUL follows, so min clamps the end to the size. For
        // L"a\0bc\0\0" this yields "a" and "bc", then the empty string stops the loop.
        const std::size_t end = std::min(value->find(L'\0', at), value->size());
        if (end == at) break;
        paths.push_back(value->substr(at, end - at));
        at = end + 1;
    }
    return paths;
}

std::optional<ScreenBox> RememberedPlace(const char* window) {
    const std::optional<std::wstring> value = ReadValue(window, REG_SZ);
    if (!value) return std::nullopt;
    // Only the text before the first NUL is parsed.
    const std::string text = Utf8(value->substr(0, value->find(L'\0')));
    int sides[4]{};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        const auto [next, error] = std::from_chars(at, end, sides[i]);
        // "10,20,810,620" gives four sides. "10,20,810" fails at the third number, and a missing
        // comma or trailing text also returns nothing.
        if (error != std::errc{} || (i < 3 && (next == end || *next != ',')) || (i == 3 && next != end)) {
            return std::nullopt;
        }
        at = next + (i < 3 ? 1 : 0);
    }
    return ScreenBox{sides[0], sides[1], sides[2], sides[3]};
}

bool RememberOpened(const std::vector<std::wstring>& paths) {
    std::wstring list;
    // Each path carries its own NUL and the extra NUL closes the list, the layout RememberedOpened
    // reads. No paths write a lone NUL.
    for (const std::wstring& path : paths) list += path + L'\0';
    list += L'\0';
    return WriteValue(kOpenedName, REG_MULTI_SZ, list);
}

bool RememberPlace(const char* window, const ScreenBox& frame) {
    const std::string text = std::to_string(frame.left) + ',' + std::to_string(frame.top) + ',' +
                             std::to_string(frame.right) + ',' + std::to_string(frame.bottom);
    // REG_SZ data is stored with its ending NUL.
    return WriteValue(window, REG_SZ, Utf16(text) + L'\0');
}

std::vector<ScreenBox> WorkAreas(HWND window) {
    std::vector<ScreenBox> areas;
    const auto add = [&areas](HMONITOR monitor) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoW(monitor, &info)) return;
        const RECT& work = info.rcWork;
        const ScreenBox area{work.left, work.top, work.right, work.bottom};
        for (const ScreenBox& known : areas) {
            if (known == area) return;
        }
        areas.push_back(area);
    };
    // The window's own monitor goes first, so its work area leads the list. The add lambda drops
    // repeated areas.
    add(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
    // The captureless lambda converts to a MONITORENUMPROC and reaches add through the LPARAM.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            (*reinterpret_cast<decltype(add)*>(data))(monitor);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&add));
    return areas;
}

ScreenBox FrameOf(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return {frame.left, frame.top, frame.right, frame.bottom};
}
