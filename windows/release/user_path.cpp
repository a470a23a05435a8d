// The setup's hand on the user's PATH (HKCU\Environment\Path): the setup's
// own strings hold 1,024 characters, and a longer PATH read into one and
// written back would lose the rest. The value keeps its type (an
// unexpanded %USERPROFILE%\bin stays unexpanded), and running programs are
// told that it changed.
//
// usage: user_path add FOLDER
//        user_path remove FOLDER [--value-if-empty]
// Exit status, add: 0 added, 1 already there (nothing changed), 2 added as a
// new value. remove: 0 removed (with --value-if-empty, the value too where
// nothing else is left in it), 1 not there (nothing changed). 10 the
// registry could not be read or written, or PATH is not text; 64 a wrong
// usage.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "windows/release/path_entries.h"

namespace {

// The registry refused a read or a write, or PATH is not text.
struct RegistryFault {};

constexpr int kAdded = 0, kRemoved = 0, kUnchanged = 1, kAddedAsNewValue = 2, kRegistryFault = 10, kUsage = 64;

struct PathValue {
    std::wstring text;
    DWORD type = REG_EXPAND_SZ;  // a new value's, as Windows makes the user's PATH
};

// The value, or none where there is none.
std::optional<PathValue> ReadPath(HKEY environment) {
    PathValue value;
    DWORD bytes = 0;
    LSTATUS status = RegQueryValueExW(environment, L"Path", nullptr, &value.type, nullptr, &bytes);
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        value.text.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD room = static_cast<DWORD>(value.text.size() * sizeof(wchar_t));
        status = RegQueryValueExW(environment, L"Path", nullptr, &value.type,
                                  reinterpret_cast<BYTE*>(value.text.data()), &room);
        if (status == ERROR_SUCCESS) {
            value.text.resize(room / sizeof(wchar_t));
            while (!value.text.empty() && value.text.back() == L'\0') value.text.pop_back();
            if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) throw RegistryFault{};
            return value;
        }
        bytes = room;
    }
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    throw RegistryFault{};
}

void WritePath(HKEY environment, const PathValue& value) {
    const auto bytes = static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetValueExW(environment, L"Path", 0, value.type,
                                          reinterpret_cast<const BYTE*>(value.text.c_str()), bytes);
    if (status != ERROR_SUCCESS) throw RegistryFault{};
}

void TellRunningPrograms() {
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, 5000, nullptr);
}

int Add(HKEY environment, std::wstring_view folder) {
    std::optional<PathValue> path = ReadPath(environment);
    if (path && HasPathEntry(path->text, folder)) return kUnchanged;
    const bool new_value = !path;
    PathValue written = path.value_or(PathValue{});
    written.text = WithPathEntry(written.text, folder);
    WritePath(environment, written);
    TellRunningPrograms();
    return new_value ? kAddedAsNewValue : kAdded;
}

int Remove(HKEY environment, std::wstring_view folder, bool value_if_empty) {
    std::optional<PathValue> path = ReadPath(environment);
    if (!path) return kUnchanged;
    std::optional<std::wstring> without = WithoutPathEntry(path->text, folder);
    if (!without) return kUnchanged;
    if (without->empty() && value_if_empty) {
        const LSTATUS status = RegDeleteValueW(environment, L"Path");
        if (status != ERROR_SUCCESS) throw RegistryFault{};
    } else {
        path->text = std::move(*without);
        WritePath(environment, *path);
    }
    TellRunningPrograms();
    return kRemoved;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring_view command = argc > 1 ? argv[1] : L"";
    const bool value_if_empty = argc == 4 && std::wstring_view(argv[3]) == L"--value-if-empty";
    if (!((command == L"add" && argc == 3) || (command == L"remove" && (argc == 3 || value_if_empty)))) return kUsage;
    HKEY environment = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                        &environment, nullptr) != ERROR_SUCCESS) {
        return kRegistryFault;
    }
    int status = kRegistryFault;
    try {
        status = command == L"add" ? Add(environment, argv[2]) : Remove(environment, argv[2], value_if_empty);
    } catch (const RegistryFault&) {
    }
    RegCloseKey(environment);
    return status;
}
