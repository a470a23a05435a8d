/*
 * Makes the child window that draws the picture part of the list window, finding itself again
 * through the pointer that WM_NCCREATE stores in GWLP_USERDATA. Show hands the stock to
 * ShownPicture, whose reading thread only posts kPictureRead. That message arrives on the window's
 * own thread, where Take brings in what was read and Changed re-announces the description and
 * redraws. Paint draws the chart model when there is one, and otherwise the text ShownPicture
 * says, centred. It always draws into an off-screen bitmap first.
 */
#include "main_window_win32/stock_picture_pane.h"

#include <algorithm>
#include <utility>

#include "main_window_win32/accessible_name.h"
#include "main_window_win32/chart_gdi.h"
#include "wide_text/wide_text.h"

namespace {

constexpr wchar_t kClassName[] = L"Yotsubane.StockPicture";
// A message of the application's own range, posted by the reading thread, so that shown_ changes
// only on the window's thread.
constexpr UINT kPictureRead = WM_APP + 1;

}  // namespace

// WM_NCDESTROY sets window_ to null, so a pane whose window went with its parent is not destroyed
// twice.
StockPicturePane::~StockPicturePane() {
    if (window_ != nullptr) DestroyWindow(window_);
}

void StockPicturePane::Create(HWND parent, HFONT font) {
    font_ = font;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kClassName;
    RegisterClassExW(&window_class);
    // `this` goes in as the creation parameter; WindowProc sets window_ from it at WM_NCCREATE,
    // before this call returns. WS_TABSTOP lets Tab reach the pane.
    CreateWindowExW(0, kClassName, Utf16(kPictureName).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, parent,
                    nullptr, instance, this);
    // The name is fixed, but the description is asked through the lambda, which reads shown_ each
    // time it is called.
    GiveAccessiblePicture(window_, Utf16(kPictureName), [this] { return Utf16(shown_.description()); });
}

void StockPicturePane::Show(const StockOfRow& stock) {
    // The reading thread only posts a message here; a loading let go stops its calls first.
    const HWND window = window_;
    // The callback holds the handle as it is now, not the pane.
    shown_.Show(stock, [window] { PostMessageW(window, kPictureRead, 0, 0); });
    Changed();
}

void StockPicturePane::Clear() {
    shown_.Clear();
    Changed();
}

void StockPicturePane::Changed() {
    if (window_ == nullptr) return;
    // Tells MSAA clients the description changed, so a screen reader reads the new sentence. FALSE
    // is enough because Paint fills every pixel.
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
    InvalidateRect(window_, nullptr, FALSE);
}

POINT StockPicturePane::PlaceOf(double x, double y) const {
    RECT client;
    GetClientRect(window_, &client);
    // The client origin where nothing is shown yet.
    return shown_.model() ? PlaceInTarget(*shown_.model(), client, x, y) : POINT{};
}

void StockPicturePane::Paint(HDC dc, const RECT& client) const {
    const bool high_contrast = HighContrastOn();
    // In high contrast the window colour the user chose, else the face colour of buttons.
    const HBRUSH window = GetSysColorBrush(high_contrast ? COLOR_WINDOW : COLOR_BTNFACE);
    FillRect(dc, &client, window);
    if (const backtest::ChartModel* model = shown_.model()) {
        PaintChartGdi(dc, *model, client, high_contrast, font_);
    } else {
        RECT text = client;
        // The text keeps 12 pixels from each edge.
        InflateRect(&text, -12, -12);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(high_contrast ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
        const HGDIOBJ before = SelectObject(dc, font_);
        const std::wstring said = Utf16(shown_.said());
        DrawTextW(dc, said.c_str(), static_cast<int>(said.size()), &text,
                  DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        // The memory DC gets its old font back before it is deleted.
        SelectObject(dc, before);
    }
    // WM_SETFOCUS and WM_KILLFOCUS invalidate, so the focus rectangle appears and goes with the
    // focus.
    if (GetFocus() == window_) DrawFocusRect(dc, &client);
}

LRESULT CALLBACK StockPicturePane::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<StockPicturePane*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    auto* self = reinterpret_cast<StockPicturePane*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE find no pane yet and get the default handling.
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->OnMessage(message, wparam, lparam);
}

LRESULT StockPicturePane::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case kPictureRead:
            // Only a read that brought something new is announced and drawn.
            if (shown_.Take()) Changed();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window_, &paint);
            RECT client;
            GetClientRect(window_, &client);
            // Drawn off screen and put there whole, so that a redraw never flickers.
            const HDC buffer = CreateCompatibleDC(dc);
            // Made from the window's DC, since a fresh memory DC holds a one-bit bitmap; it is
            // never 0 by 0, even while the pane has no size yet.
            const HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
            const HGDIOBJ before = SelectObject(buffer, bitmap);
            Paint(buffer, client);
            BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
            // The bitmap must be selected out before it can be deleted.
            SelectObject(buffer, before);
            DeleteObject(bitmap);
            DeleteDC(buffer);
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:
            InvalidateRect(window_, nullptr, FALSE);
            break;
        // No erase: Paint covers the whole client, and an erase before it would flicker.
        case WM_ERASEBKGND: return 1;
        // The pane takes no keys of its own.
        case WM_GETDLGCODE: return DLGC_STATIC;
        case WM_NCDESTROY: {
            // window_ is null from here on, so Changed and the destructor leave the dead handle
            // alone; the default handling gets the old one.
            const HWND gone = std::exchange(window_, nullptr);
            return DefWindowProcW(gone, message, wparam, lparam);
        }
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}
