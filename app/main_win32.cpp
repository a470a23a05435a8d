#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "main_window_win32/browser_control.h"
#include "main_window_win32/form1_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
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
    if (arguments != nullptr && count > 1) window.OpenPriceFiles({arguments + 1, arguments + count});
    LocalFree(arguments);
    // A file still being read must not hold the program: it ends at once,
    // without waiting for the reading thread to be let go.
    const int status = RunMessageLoop(window);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    return status;
}
