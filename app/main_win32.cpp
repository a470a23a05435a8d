#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/window_arguments.h"
#include "main_window/form1_design.h"
#include "main_window_win32/browser_control.h"
#include "main_window_win32/form1_window.h"
#include "wide_text/wide_text.h"

namespace {

// The program has no console of its own: an answer goes where it was started
// from, redirected or a console, or else into a box.
void Tell(const std::string& text, bool error) {
    std::FILE* stream = error ? stderr : stdout;
    const HANDLE handle = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN &&
        Write(stream, text) && std::fflush(stream) == 0) {
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        const std::wstring wide = Utf16(text);
        DWORD written = 0;
        const bool shown = console != INVALID_HANDLE_VALUE &&
                           WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        FreeConsole();
        if (shown) return;
    }
    MessageBoxW(nullptr, Utf16(text).c_str(), Utf16(form1::kCaption).c_str(),
                MB_OK | (error ? MB_ICONWARNING : MB_ICONINFORMATION));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const WindowProgram program{"ヨツバネ0_1.exe", false,
                                [](const std::string& text) {
                                    Tell(text, false);
                                    return true;
                                },
                                [](const std::string& text) { Tell(text, true); }};
    if (const std::optional<int> status = AnswerWithoutWindow(Utf8Arguments(0, nullptr), program)) return *status;
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    Form1Services services{
        [](HWND owner, const std::wstring& address) {
            ShellExecuteW(owner, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        },
        CreateBrowserControl};
    Form1Window window(YOTSUBANE_SITE_URL, std::move(services));
    if (window.Create(instance, show) == nullptr) return 1;
    // "Open with" and files dropped on the program's icon start it with the files.
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> files;
    if (arguments != nullptr && count > 1) files.assign(arguments + 1, arguments + count);
    LocalFree(arguments);
    window.StartWith(files);
    // A file still being read must not hold the program: it ends at once,
    // without waiting for the reading thread to be let go.
    const int status = RunMessageLoop(window);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    return status;
}
