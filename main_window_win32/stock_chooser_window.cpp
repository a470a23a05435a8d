/*
 * Shows a modal dialog listing the given choices and returns the stock of the row taken.
 * ChooseStock registers the class, builds a prompt, a list box filled in the order of `choices`
 * and OK and Cancel buttons scaled to the owner's DPI, then disables the owner and runs its own
 * message loop until a Chooser record is marked done. That record lives on ChooseStock's stack and
 * reaches ChooserProc through the window's user data. Finish reads the list's selection into it
 * before the loop ends.
 */
#include "main_window_win32/stock_chooser_window.h"

#include "wide_text/wide_text.h"

namespace {

// Clear of IDOK and IDCANCEL, whose commands the list's notifications would otherwise look like.
constexpr int kListId = 100;

// State shared by ChooseStock's loop and the window procedure; its address is valid only while
// ChooseStock runs, and chosen stays empty unless a row was selected when the dialog was accepted.
struct Chooser {
    HWND list = nullptr;
    bool done = false;
    std::optional<int> chosen;
};

// Only ends the loop; ChooseStock destroys the window afterwards. LB_GETCURSEL gives LB_ERR when
// no row is selected, and chosen then stays empty, so an accepted dialog with nothing selected
// returns as if cancelled.
void Finish(HWND dialog, bool take) {
    auto* chooser = reinterpret_cast<Chooser*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    if (take) {
        const LRESULT row = SendMessageW(chooser->list, LB_GETCURSEL, 0, 0);
        if (row != LB_ERR) chooser->chosen = static_cast<int>(row);
    }
    chooser->done = true;
}

LRESULT CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        // The first message carrying CreateWindowExW's last argument, so the Chooser pointer is
        // stored before any command can reach Finish; the break lets DefWindowProcW return TRUE so
        // creation goes on.
        case WM_NCCREATE:
            SetWindowLongPtrW(dialog, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
            break;
        case WM_COMMAND:
            // LBN_DBLCLK arrives only because the list has LBS_NOTIFY; matching on kListId keeps
            // its other notifications, such as a selection change, from ending the dialog.
            if (LOWORD(wparam) == IDOK || (LOWORD(wparam) == kListId && HIWORD(wparam) == LBN_DBLCLK)) {
                Finish(dialog, true);
            } else if (LOWORD(wparam) == IDCANCEL) {
                Finish(dialog, false);
            }
            return 0;
        // Returning 0 keeps DefWindowProcW from destroying the window while the loop still uses
        // it.
        case WM_CLOSE:
            Finish(dialog, false);
            return 0;
    }
    return DefWindowProcW(dialog, message, wparam, lparam);
}

// The last two fields of rect are the width and height, not right and bottom, as they go straight
// to CreateWindowExW; id travels in the HMENU slot.
HWND Child(HWND parent, const wchar_t* window_class, const std::wstring& text, DWORD style, int id, RECT rect,
           HFONT font) {
    const HWND child = CreateWindowExW(0, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, rect.left,
                                       rect.top, rect.right, rect.bottom, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return child;
}

}  // namespace

std::optional<std::size_t> ChooseStock(HWND owner, const std::vector<StockChoice>& choices) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = ChooserProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    window_class.lpszClassName = kStockChooserClass;
    // A second call finds the class already registered; the failure is ignored and the existing
    // class used.
    RegisterClassExW(&window_class);

    const UINT dpi = owner != nullptr ? GetDpiForWindow(owner) : 96;
    // At 144 dpi, px(320) is MulDiv(320, 144, 96) = 480.
    const auto px = [dpi](int at96) { return MulDiv(at96, static_cast<int>(dpi), 96); };
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    const HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);

    Chooser chooser;
    RECT frame{0, 0, px(320), px(260)};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // The 320 by 260 client area grows to the outer frame size, so the controls fit inside the
    // caption and border.
    AdjustWindowRectExForDpi(&frame, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
    RECT owner_rect{};
    if (owner != nullptr) GetWindowRect(owner, &owner_rect);
    // Placed 40 pixels right of and below the owner's top-left corner; with no owner owner_rect
    // stays zero, so near the screen's origin.
    const HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, kStockChooserClass,
                                        Utf16(kChooseStockTitle).c_str(), style, owner_rect.left + px(40),
                                        owner_rect.top + px(40), frame.right - frame.left,
                                        frame.bottom - frame.top, owner, nullptr, instance, &chooser);
    Child(dialog, L"STATIC", Utf16(kChooseStockPrompt), 0, -1, {px(10), px(8), px(300), px(34)}, font);
    chooser.list = Child(dialog, L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, kListId,
                         {px(10), px(44), px(300), px(170)}, font);
    for (const StockChoice& choice : choices) {
        // The list has no LBS_SORT, so row n is choices[n], which the last line relies on.
        SendMessageW(chooser.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16(choice.text).c_str()));
    }
    // The first row is selected so Enter takes it at once; with no choices nothing is selected and
    // OK returns nullopt.
    SendMessageW(chooser.list, LB_SETCURSEL, 0, 0);
    Child(dialog, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, {px(150), px(222), px(75), px(26)}, font);
    Child(dialog, L"BUTTON", L"キャンセル", WS_TABSTOP, IDCANCEL, {px(235), px(222), px(75), px(26)}, font);

    if (owner != nullptr) EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    SetFocus(chooser.list);
    MSG message{};
    while (!chooser.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW turns Tab, Enter and Escape into focus moves and IDOK or IDCANCEL
        // commands.
        if (IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // A WM_QUIT taken by this loop is posted again so the caller's own loop also ends.
    if (message.message == WM_QUIT) PostQuitMessage(static_cast<int>(message.wParam));
    // The owner is enabled before the dialog is destroyed so it, not another application, gets
    // activation back.
    if (owner != nullptr) EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    DeleteObject(font);
    if (!chooser.chosen) return std::nullopt;
    return choices[static_cast<std::size_t>(*chooser.chosen)].stock;
}
