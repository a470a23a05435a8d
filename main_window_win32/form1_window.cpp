/*
 * Runs the main window: builds its controls from the form1 design table at the window's DPI,
 * answers their messages, and turns the entries or a price file into a forecast verdict. Files
 * come from Ctrl+O, a drop, the command line or memory. OpenPriceFiles starts a ListLoading whose
 * thread posts kRowsRead, and TakeRows then either fills the entries from a lone file's row or
 * feeds the stock list window. For a list, FolderWatch posts kFolderChanged, and a timer later
 * reads the same files again and refills the entries from the stock they came from. filling_,
 * verdict_stale_ and filled_from_ tell the engine's changes from the user's.
 */
#include "main_window_win32/form1_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <utility>

#include "main_window/forecast_click.h"
#include "main_window/remembered.h"
#include "main_window/row_forecast.h"
#include "main_window/stock_rows.h"
#include "main_window_win32/accessible_name.h"
#include "main_window_win32/remembered_registry.h"
#include "main_window_win32/resource_ids.h"
#include "wide_text/wide_text.h"

namespace {

constexpr wchar_t kClassName[] = L"Yotsubane.Form1";
constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// Posted by the reading thread: rows wait to be taken.
constexpr UINT kRowsRead = WM_APP + 1;
// Posted by FolderWatch's thread; each one restarts the timer below.
constexpr UINT kFolderChanged = WM_APP + 2;
// A burst of changes, as an export writes a file, is read again once.
constexpr UINT_PTR kReadAgainTimer = 1;
// Milliseconds. SetTimer with a running timer's id replaces it, so changes 100 ms apart are read
// once, 500 ms after the last.
constexpr UINT kReadAgainDelay = 500;

std::wstring TextOf(HWND control) {
    // The length plus one leaves room for the NUL. The string is then cut to what was copied, so a
    // text that shrank in between still comes out right.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

using form1::IndexOf;

// Indices into kControls and controls_, looked up by design name at compile time.
constexpr std::size_t kVerdict = IndexOf("予想");
constexpr std::size_t kButton = IndexOf("yosoku");
constexpr std::size_t kLink = IndexOf("Label3");
constexpr std::size_t kPanel = IndexOf("Web");
constexpr std::size_t kWhiteEntry = IndexOf("owarine(0)");

// The six entries in keyboard order, as the design lists them first.
constexpr std::size_t kEntries = 6;

DWORD ControlStyle(const form1::Control& control) {
    // The alignment is used only by labels; entries are always centred.
    const DWORD align = control.align == form1::Align::kCenter  ? SS_CENTER
                        : control.align == form1::Align::kRight ? SS_RIGHT
                                                                : SS_LEFT;
    switch (control.kind) {
        case form1::Kind::kLabel: return align | SS_NOPREFIX | SS_NOTIFY;  // mouse messages for tool tips
        case form1::Kind::kTextBox: return ES_CENTER | ES_AUTOHSCROLL | WS_TABSTOP;
        case form1::Kind::kCommandButton: return BS_PUSHBUTTON | WS_TABSTOP;
        case form1::Kind::kLink: return BS_OWNERDRAW | WS_TABSTOP;
        case form1::Kind::kWebBrowser: return 0;
    }
    return 0;
}

// The link is a button the window draws itself (BS_OWNERDRAW); the web browser's slot and anything
// else unnamed become STATIC.
const wchar_t* ControlClass(form1::Kind kind) {
    switch (kind) {
        case form1::Kind::kTextBox: return L"EDIT";
        case form1::Kind::kCommandButton:
        case form1::Kind::kLink: return L"BUTTON";
        default: return L"STATIC";
    }
}

}  // namespace

Form1Window::Form1Window(std::wstring site_root, Form1Services services)
    : site_root_(std::move(site_root)), services_(std::move(services)) {}

// Order matters here. The loading and the watch's thread stop first, so neither posts to a window
// being destroyed. The list and the panel go before the main window, and GDI objects are deleted
// last. If WM_NCDESTROY has already run, window_ is null and the window is not destroyed twice.
Form1Window::~Form1Window() {
    loading_.reset();  // no more posts from the reading thread
    watch_.reset();
    list_.reset();
    panel_.reset();
    if (window_ != nullptr) DestroyWindow(window_);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(message_font_), static_cast<HGDIOBJ>(link_font_),
                           static_cast<HGDIOBJ>(navy_), static_cast<HGDIOBJ>(white_)}) {
        if (object != nullptr) DeleteObject(object);
    }
}

// The brushes and the hand cursor are made first. After creation, the DPI (96 if unknown) sets the
// fonts, which CreateControls and LayOut use. LayOut needs the controls and Form1_Load needs the
// panel. Focus starts on the first entry. Returns nullptr if the window can't be made.
HWND Form1Window::Create(HINSTANCE instance, int show) {
    navy_ = CreateSolidBrush(form1::kBackground);
    white_ = CreateSolidBrush(form1::kWhite);
    hand_ = LoadCursorW(instance, MAKEINTRESOURCEW(IDC_POINTING_HAND));
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_YOTSUBANE));
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = nullptr;  // painted on WM_ERASEBKGND with this window's own brush
    window_class.lpszClassName = kClassName;
    RegisterClassExW(&window_class);

    const std::wstring caption = Utf16(form1::kCaption);
    // `this` is the creation parameter that WindowProc stores at WM_NCCREATE.
    window_ = CreateWindowExW(0, kClassName, caption.c_str(), kFrameStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (window_ == nullptr) return nullptr;
    dpi_ = GetDpiForWindow(window_);
    if (dpi_ == 0) dpi_ = 96;
    MakeFonts();
    CreateControls(instance);
    LayOut();
    Form1_Load();
    DragAcceptFiles(window_, TRUE);  // a price file dropped on the window is opened
    ShowWindow(window_, show);
    SetFocus(controls_[0]);
    return window_;
}

void Form1Window::CreateControls(HINSTANCE instance) {
    for (std::size_t i = 0; i < form1::kControls.size(); ++i) {
        const form1::Control& control = form1::kControls[i];
        if (control.kind == form1::Kind::kWebBrowser) {
            // The panel comes from the service, if there is one. Without it, kPanel has no window.
            if (services_.panel) panel_ = services_.panel(window_, Pixels(control.rect));
            continue;
        }
        // A caption equal to kSiteRoot becomes the site root given to the constructor.
        const std::wstring caption =
            control.caption == form1::kSiteRoot ? site_root_ : Utf16(control.caption);
        const DWORD extra = control.kind == form1::Kind::kTextBox ? WS_EX_CLIENTEDGE : 0;
        // Created in keyboard order: the dialog manager tabs in creation order.
        controls_[i] = CreateWindowExW(extra, ControlClass(control.kind), caption.c_str(),
                                       WS_CHILD | WS_VISIBLE | ControlStyle(control), 0, 0, 0, 0, window_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + i)), instance,
                                       nullptr);
        if (control.kind == form1::Kind::kTextBox) SendMessageW(controls_[i], EM_SETLIMITTEXT, kEntryMostCharacters, 0);
        if (!control.accessible_name.empty()) GiveAccessibleName(controls_[i], Utf16(control.accessible_name));
    }
    // LinkProc gets `this` as its reference data.
    SetWindowSubclass(controls_[kLink], LinkProc, 1, reinterpret_cast<DWORD_PTR>(this));
    // Screen readers hear what the verdict's tool tip shows.
    GiveAccessibleDescription(controls_[kVerdict], [this] { return verdict_tip_; });

    // One tool-tip window serves both tools. TTF_IDISHWND makes uId the control's handle, and
    // TTF_SUBCLASS lets the tool tip watch the control's mouse messages itself.
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                               window_, nullptr, instance, nullptr);
    std::wstring tip = Utf16(form1::kLinkToolTip);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(controls_[kLink]);
    tool.lpszText = tip.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // The verdict's explanation, a line a rule: empty, and so not shown, until the first forecast.
    tool.uId = reinterpret_cast<UINT_PTR>(controls_[kVerdict]);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Setting a width makes the tip multi-line, so the explanation's line breaks are kept; lines
    // wider than 600 pixels wrap.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);
}

// Builds both fonts for dpi_: the message font from the system's metrics at that DPI, and the link
// font from its point size. At 9 points and 144 DPI, for example, lfHeight is -MulDiv(9, 144, 72)
// = -18. Controls get the new fonts in LayOut, which follows each call.
void Form1Window::MakeFonts() {
    if (message_font_ != nullptr) DeleteObject(message_font_);
    if (link_font_ != nullptr) DeleteObject(link_font_);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_);
    message_font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    LOGFONTW link{};
    link.lfHeight = -MulDiv(form1::kLinkFontPoints, static_cast<int>(dpi_), 72);
    link.lfWeight = FW_NORMAL;
    link.lfUnderline = TRUE;
    link.lfCharSet = static_cast<BYTE>(form1::kLinkFontCharset);
    const std::wstring face = Utf16(form1::kLinkFontFamily);
    // The face is cut to LF_FACESIZE - 1 characters, so it stays NUL-ended in the zeroed array.
    face.copy(link.lfFaceName, LF_FACESIZE - 1);
    link_font_ = CreateFontIndirectW(&link);
}

// The design is in twips. ToPixels converts left, top, width and height each at the window's DPI.
RECT Form1Window::Pixels(const form1::Twips& twips) const {
    const int dpi = static_cast<int>(dpi_);
    const int left = form1::ToPixels(twips.left, dpi);
    const int top = form1::ToPixels(twips.top, dpi);
    return {left, top, left + form1::ToPixels(twips.width, dpi), top + form1::ToPixels(twips.height, dpi)};
}

void Form1Window::LayOut() {
    // The frame's size is measured rather than computed: where the system
    // draws the frame at another DPI than the window's, the two differ.
    const RECT client_area = Pixels({0, 0, form1::kClientArea.width, form1::kClientArea.height});
    RECT outside;
    RECT inside;
    GetWindowRect(window_, &outside);
    GetClientRect(window_, &inside);
    // A window 816 by 639 with an 800 by 600 client area has a frame of 16 by 39, so a 640 by 480
    // client area makes the window 656 by 519.
    const int frame_width = (outside.right - outside.left) - inside.right;
    const int frame_height = (outside.bottom - outside.top) - inside.bottom;
    SetWindowPos(window_, nullptr, 0, 0, client_area.right + frame_width, client_area.bottom + frame_height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (std::size_t i = 0; i < form1::kControls.size(); ++i) {
        const RECT rect = Pixels(form1::kControls[i].rect);
        // The panel moves through its own interface and takes no font.
        if (i == kPanel) {
            if (panel_) panel_->Move(rect);
            continue;
        }
        MoveWindow(controls_[i], rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        SendMessageW(controls_[i], WM_SETFONT,
                     reinterpret_cast<WPARAM>(i == kLink ? link_font_ : message_font_), TRUE);
    }
    // The verdict line then takes its text's size, not the design's.
    FitVerdictLine();
}

// The verdict replaces the line's text, and the line takes its size and is
// painted again at once, with the window behind it. Painted by the static
// control alone, the new text was drawn centred in the old width and then
// cut to the new one: 「明日は下げる確率が高い」 without でしょう.
void Form1Window::ShowVerdict(const std::wstring& verdict) {
    const HWND line = controls_[kVerdict];
    RECT before, after, both;
    GetWindowRect(line, &before);
    SetWindowTextW(line, verdict.c_str());
    FitVerdictLine();
    GetWindowRect(line, &after);
    UnionRect(&both, &before, &after);
    // MapWindowPoints turns the two screen corners into client coordinates. RDW_ALLCHILDREN
    // repaints the controls under the area, and RDW_UPDATENOW does it before returning.
    MapWindowPoints(HWND_DESKTOP, window_, reinterpret_cast<POINT*>(&both), 2);
    RedrawWindow(window_, &both, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The verdict line keeps its top-left corner and takes its text's size.
void Form1Window::FitVerdictLine() {
    const HWND line = controls_[kVerdict];
    const std::wstring text = TextOf(line);
    const HDC dc = GetDC(line);
    // Measured in message_font_, the font LayOut gives the line, so the size matches what is
    // drawn.
    const HGDIOBJ old = SelectObject(dc, message_font_);
    RECT size{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &size, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(line, dc);
    // An empty text gives a zero size.
    SetWindowPos(line, nullptr, 0, 0, size.right, size.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// True only for the text boxes among the controls.
bool Form1Window::IsEntry(HWND control) const {
    for (std::size_t i = 0; i < form1::kControls.size(); ++i) {
        if (controls_[i] == control && form1::kControls[i].kind == form1::Kind::kTextBox) return true;
    }
    return false;
}

HWND Form1Window::Control(std::string_view name) const {
    const std::size_t index = IndexOf(name);
    // An index past controls_ gives nullptr.
    return index < controls_.size() ? controls_[index] : nullptr;
}

// Returns true when the message is handled here and must not be dispatched. The list looks first,
// for its tabbing. IsDialogMessageW comes last, so keys caught above never reach the dialog
// manager.
bool Form1Window::PreTranslateMessage(MSG& message) {
    if (list_ && list_->TabBetweenParts(message)) return true;
    // F5, here or in the list: what was last opened, read again.
    if (message.message == WM_KEYDOWN && message.wParam == VK_F5 && !opened_.empty()) {
        ReadAgain();
        return true;
    }
    // Ctrl+A in a box selects its text, as Qt's does: the edit control of
    // old took it for a character, a change that reset the title while the
    // boxes still held the stock.
    if (message.message == WM_KEYDOWN && message.wParam == 'A' && GetKeyState(VK_CONTROL) < 0 &&
        GetKeyState(VK_MENU) >= 0 && IsEntry(message.hwnd)) {
        SendMessageW(message.hwnd, EM_SETSEL, 0, -1);
        return true;
    }
    // Ctrl+O works anywhere in the window, with neither Alt nor Shift held.
    if (message.message == WM_KEYDOWN && message.wParam == 'O' && GetKeyState(VK_CONTROL) < 0 &&
        GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_SHIFT) >= 0) {
        AskForPriceFile();
        return true;
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        const HWND focus = GetFocus();
        if (focus == controls_[kButton] || focus == controls_[kLink]) {
            // Bit 30 of lParam is the key's previous state, so a held Enter clicks once, not at
            // each repeat.
            const bool repeated = (message.lParam & (1 << 30)) != 0;
            if (!repeated) SendMessageW(focus, BM_CLICK, 0, 0);
            return true;
        }
    }
    return IsDialogMessageW(window_, &message) != FALSE;
}

LRESULT CALLBACK Form1Window::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages before WM_NCCREATE, and any after the pointer is gone, get the default handling.
    // window_ is set here so OnMessage has it before CreateWindowExW returns.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Form1Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    auto* self = reinterpret_cast<Form1Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->OnMessage(message, wparam, lparam);
}

// Over the link the pointer is the hand; a double-click's second press is
// not a second click.
LRESULT CALLBACK Form1Window::LinkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                       DWORD_PTR self) {
    if (message == WM_SETCURSOR) {
        // Returning TRUE stops the default handling from setting the arrow back.
        SetCursor(reinterpret_cast<Form1Window*>(self)->hand_);
        return TRUE;
    }
    if (message == WM_LBUTTONDBLCLK) return 0;
    return DefSubclassProc(window, message, wparam, lparam);
}

// Every static control is drawn in white on navy_, transparent. The verdict changes colour once it
// is stale.
HBRUSH Form1Window::StaticColours(HDC dc, HWND control) {
    const bool stale = verdict_stale_ && control == controls_[kVerdict];
    SetTextColor(dc, stale ? form1::kStaleVerdictColour : form1::kWhite);
    SetBkMode(dc, TRANSPARENT);
    return navy_;
}

void Form1Window::DrawLink(const DRAWITEMSTRUCT& item) {
    FillRect(item.hDC, &item.rcItem, navy_);
    const std::wstring text = TextOf(item.hwndItem);
    const HGDIOBJ old = SelectObject(item.hDC, link_font_);
    SetTextColor(item.hDC, form1::kControls[kLink].text_colour);
    SetBkMode(item.hDC, TRANSPARENT);
    RECT rect = item.rcItem;
    const UINT format = DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX;
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, format);
    if (item.itemState & ODS_FOCUS) {
        RECT bounds = item.rcItem;
        DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &bounds, format | DT_CALCRECT);
        // DT_CALCRECT measures the text from the item's left edge, and the shift centres that box
        // as DT_CENTER centred the text: an item 200 wide with text 120 wide gives a shift of 40.
        const int shift = (item.rcItem.right - item.rcItem.left - (bounds.right - bounds.left)) / 2;
        OffsetRect(&bounds, shift, 0);
        // The focus rectangle is drawn in white, apart from the link's own text colour.
        SetTextColor(item.hDC, form1::kWhite);
        DrawFocusRect(item.hDC, &bounds);
    }
    SelectObject(item.hDC, old);
}

LRESULT Form1Window::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            // The button's and link's clicks are told by id. EN_CHANGE from any entry is the
            // user's only while filling_ is false.
            if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == kFirstId + kButton) yosoku_Click();
            if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == kFirstId + kLink) Label3_Click();
            if (HIWORD(wparam) == EN_CHANGE && !filling_) EntryChanged();
            return 0;
        case kRowsRead:
            TakeRows();
            return 0;
        case kFolderChanged:
            // Each change restarts the timer, so the files are read again only once a burst has
            // gone quiet.
            SetTimer(window_, kReadAgainTimer, kReadAgainDelay, nullptr);
            return 0;
        case WM_TIMER:
            // Other timers fall through to the default handling.
            if (wparam != kReadAgainTimer) break;
            KillTimer(window_, kReadAgainTimer);
            ReadAgain();
            return 0;
        case WM_CTLCOLORSTATIC:
            return reinterpret_cast<LRESULT>(StaticColours(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam)));
        case WM_CTLCOLOREDIT:
            // Only the white entry gets its own colours; other edits keep the system's.
            if (reinterpret_cast<HWND>(lparam) == controls_[kWhiteEntry]) {
                SetBkColor(reinterpret_cast<HDC>(wparam), form1::kWhite);
                return reinterpret_cast<LRESULT>(white_);
            }
            break;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(window_, &client);
            FillRect(reinterpret_cast<HDC>(wparam), &client, navy_);
            // Returning nonzero tells Windows the background is erased; the class has no brush.
            return 1;
        }
        case WM_DRAWITEM:
            DrawLink(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
            return TRUE;
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(wparam);
            std::vector<std::wstring> files;
            // The index 0xFFFFFFFF asks for the number of files. Each name's length is asked
            // first, and the buffer is one longer for the NUL.
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                std::wstring file(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                file.resize(DragQueryFileW(drop, i, file.data(), static_cast<UINT>(file.size())));
                if (!file.empty()) files.push_back(std::move(file));
            }
            // DragFinish frees the drop; the names were already copied.
            DragFinish(drop);
            if (!files.empty()) OpenPriceFiles(files);
            return 0;
        }
        case WM_DPICHANGED: {
            // HIWORD is the new vertical DPI. Only the suggested position is used; LayOut sizes
            // the window for the new DPI by measuring its frame.
            dpi_ = HIWORD(wparam);
            const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window_, nullptr, suggested.left, suggested.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            MakeFonts();
            LayOut();
            return 0;
        }
        case WM_CLOSE:
            // Only StartWith sets remembering_, so nothing is stored before the remembered place
            // has been applied. The list's place is stored only while the list is shown.
            if (remembering_) {
                RememberPlace(kMainPlaceName, FrameOf(window_));
                if (list_ && list_->Handle() != nullptr && IsWindowVisible(list_->Handle())) RememberListPlace();
            }
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            // The panel goes while its host window still exists.
            panel_.reset();
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // Cleared so the destructor does not destroy the window again.
            window_ = nullptr;
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

void Form1Window::Form1_Load() {
    if (panel_) panel_->Navigate(site_root_ + L"koukoku.html");
}

void Form1Window::yosoku_Click() {
    // The first kEntries controls are the entries, in design order.
    std::array<std::string, kEntries> entries;
    for (std::size_t i = 0; i < kEntries; ++i) entries[i] = Utf8(TextOf(controls_[i]));
    const ForecastClick click = OnForecastClick(entries);
    // A rewritten entry is the engine's, not typed: the title stays.
    const bool filling = filling_;
    // filling_ is saved and put back, not cleared, because Choose calls this with it already set.
    filling_ = true;
    for (std::size_t i = 0; i < kEntries; ++i) {
        if (click.rewritten[i]) SetWindowTextW(controls_[i], Utf16(*click.rewritten[i]).c_str());
    }
    filling_ = filling;
    // From now on, a change to an entry marks the verdict stale.
    verdict_shown_ = true;
    verdict_stale_ = false;
    ShowVerdict(Utf16(click.verdict));
    why_ = Utf16(click.why);
    SetVerdictTip(why_);
    InvalidateRect(window_, nullptr, TRUE);
}

// An entry changed by the user: the entries are no longer the file's, and
// the verdict is the old values'.
void Form1Window::EntryChanged() {
    filled_from_.reset();  // the user's own now: reading again leaves the boxes alone
    SetWindowTextW(window_, Utf16(form1::kCaption).c_str());
    // Only the first change after a fresh verdict marks it stale. Changes made before any verdict,
    // or to one already stale, only reset the title.
    if (!verdict_shown_ || verdict_stale_) return;
    verdict_stale_ = true;
    SetVerdictTip(Utf16(form1::kStaleVerdictDescription));
    // Transparent, the line is painted again with the window behind it.
    RECT line;
    GetWindowRect(controls_[kVerdict], &line);
    MapWindowPoints(HWND_DESKTOP, window_, reinterpret_cast<POINT*>(&line), 2);
    RedrawWindow(window_, &line, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Form1Window::SetVerdictTip(const std::wstring& text) {
    verdict_tip_ = text;
    // A copy, since lpszText takes a non-const pointer. verdict_tip_ is what the accessible
    // description reads.
    std::wstring tip = text;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(controls_[kVerdict]);
    tool.lpszText = tip.data();
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The folder Ctrl+O starts in: Documents, then where the last file came from.
static std::wstring DocumentsFolder() {
    PWSTR path = nullptr;
    std::wstring folder;
    // The path is freed whatever the result. An empty folder leaves the dialog's own default.
    if (SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path) == S_OK) folder = path;
    CoTaskMemFree(path);
    return folder;
}

void Form1Window::AskForPriceFile() {
    // "株価ファイル (CSV・TSV・テキスト)\0*.csv;*.tsv;*.txt\0すべてのファイル\0*\0\0"
    std::wstring filter;
    // Each type adds its name and its patterns, each ended by a NUL, and a type without extensions
    // matches everything. The final extra NUL ends the list.
    for (const FileType& type : kFileTypes) {
        std::wstring patterns;
        for (const std::string_view extension : type.extensions) {
            if (!patterns.empty()) patterns += L';';
            patterns += L"*." + Utf16(extension);
        }
        filter += Utf16(type.name) + L'\0' + (patterns.empty() ? std::wstring(L"*") : patterns) + L'\0';
    }
    filter += L'\0';
    const std::wstring title = Utf16(kOpenFileTitle);
    const std::wstring start = last_folder_.empty() ? DocumentsFolder() : last_folder_;
    // 1,048,576 characters, room for a selection of many files.
    std::wstring names(1 << 20, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = names.data();
    dialog.nMaxFile = static_cast<DWORD>(names.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    // OFN_NOCHANGEDIR keeps the process's current folder where it was.
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ALLOWMULTISELECT |
                   OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog)) return;
    // One file: its path. Several: the folder, then each name, each ended by a NUL.
    std::vector<std::wstring> parts;
    // Parts are read up to the empty string that ends the list.
    for (std::size_t at = 0; at < names.size() && names[at] != L'\0';) {
        const std::size_t end = names.find(L'\0', at);
        parts.push_back(names.substr(at, end - at));
        at = end + 1;
    }
    if (parts.empty()) return;
    std::vector<std::wstring> files;
    if (parts.size() == 1) {
        files = parts;
        // nFileOffset is where the name starts. C:\data\a.csv gives 8, so the folder is C:\data,
        // without its last backslash.
        last_folder_ = parts.front().substr(0, dialog.nFileOffset > 0 ? dialog.nFileOffset - 1 : 0);
    } else {
        last_folder_ = parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i) files.push_back(parts.front() + L'\\' + parts[i]);
    }
    OpenPriceFiles(files);
}

void Form1Window::ReadAgain() {
    if (opened_.empty()) return;
    const std::vector<std::wstring> again = opened_;
    // OpenPriceFiles clears filled_from_. It is put back afterwards, so the rows read again can
    // refill the boxes from the same stock.
    const std::optional<StockOfRow> filled = filled_from_;
    // Tells OpenPriceFiles this is a second reading, not a new opening; OpenPriceFiles clears it.
    again_asked_ = true;
    OpenPriceFiles(again);
    filled_from_ = filled;
}

// Read again, the stock the boxes were filled from fills them again, unless
// the user has typed in them since.
void Form1Window::RefillFrom(const std::vector<StockRow>& rows) {
    // Nothing happens if the boxes hold no file's stock, or that stock is no longer among the
    // rows.
    if (!filled_from_) return;
    if (const StockRow* row = RowOfStock(rows, *filled_from_)) Choose(*row);
}

void Form1Window::StartWith(const std::vector<std::wstring>& paths) {
    if (const std::optional<ScreenBox> place = RememberedPlace(kMainPlaceName)) {
        // The remembered place is used only as far as KeptAt allows on the current screens.
        if (const std::optional<ScreenBox> kept = KeptAt(FrameOf(window_), *place, WorkAreas(window_))) {
            SetWindowPos(window_, nullptr, kept->left, kept->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // Remembering starts only now, so creation and the restore above store nothing.
    remembering_ = true;
    // With no paths given, the files opened last time, if any, are opened.
    const std::vector<std::wstring> opened = paths.empty() ? RememberedOpened() : paths;
    if (opened.empty()) return;
    OpenPriceFiles(opened);
    // Set after OpenPriceFiles, which clears it. It is true only when the files came from memory,
    // so a remembered lone file gone since is reported in the list.
    reopening_ = paths.empty();
}

// The list, made the first time where the user last left it, if anywhere.
void Form1Window::OpenList() {
    if (!list_) {
        // Made once and reused. Choosing a row fills the entries, and closing the list stores its
        // place.
        list_ = std::make_unique<StockListWindow>([this](const StockRow& row) { Choose(row); });
        list_->OnClosing([this] { RememberListPlace(); });
    }
    // A remembered place is used only while remembering, and only kept on a current screen.
    const std::optional<ScreenBox> remembered = remembering_ ? RememberedPlace(kListPlaceName) : std::nullopt;
    list_->Open(window_, remembered ? KeptOnScreen(*remembered, WorkAreas(window_)) : std::nullopt,
                reading_again_ ? StockListWindow::Opening::kAgain : StockListWindow::Opening::kNew);
}

void Form1Window::RememberListPlace() {
    if (remembering_ && list_ && list_->Handle() != nullptr) RememberPlace(kListPlaceName, FrameOf(list_->Handle()));
}

void Form1Window::OpenPriceFiles(const std::vector<std::wstring>& paths) {
    opened_ = paths;
    // reading_again_ takes again_asked_ and clears it. Everything else from the last opening is
    // reset: the rows gathered while reading again, the stock the boxes came from and the
    // reopening flag.
    reading_again_ = std::exchange(again_asked_, false);
    reopening_ = false;
    read_again_.clear();
    filled_from_.reset();
    // A second reading leaves the remembered files as they are.
    if (remembering_ && !reading_again_) RememberOpened(paths);
    std::vector<std::string> files;
    for (const std::wstring& path : paths) files.push_back(Utf8(path));
    const DWORD attributes = paths.size() == 1 ? GetFileAttributesW(paths.front().c_str()) : INVALID_FILE_ATTRIBUTES;
    // A lone file is a single path that is not a folder; a path whose attributes can't be read
    // counts as a file. Folders and several paths go to the list.
    lone_file_ = paths.size() == 1 && (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0);
    lone_rows_.clear();
    // The old watch stops before any new one is made.
    watch_.reset();
    if (!lone_file_) {
        OpenList();
        // A list follows its files; a lone file in the boxes is the user's to open again.
        watch_ = std::make_unique<FolderWatch>(paths, window_, kFolderChanged);
    }
    // The reading thread only posts a message; the loading it belongs to
    // goes before the window does, and stops its posts first.
    const HWND window = window_;
    // Replacing loading_ destroys the previous loading, and its posts with it.
    loading_ = std::make_unique<ListLoading>(std::move(files), [window] { PostMessageW(window, kRowsRead, 0, 0); });
}

void Form1Window::TakeRows() {
    // A post that arrives with no loading is ignored.
    if (!loading_) return;
    // Take gives the rows read since the last call and whether the reading is done.
    ListLoading::Taken taken = loading_->Take();
    if (!lone_file_) {
        if (reading_again_) {
            // Rows read again are gathered until the reading is done, then the boxes are refilled
            // from the whole set.
            for (const StockRow& row : taken.rows) read_again_.push_back(row);
            if (taken.done) RefillFrom(std::exchange(read_again_, {}));
        }
        if (list_) list_->AddRows(std::move(taken.rows), taken.files, taken.done);
        return;
    }
    // A lone file's rows are gathered, then handled once when the reading is done.
    for (StockRow& row : taken.rows) lone_rows_.push_back(std::move(row));
    if (!taken.done || lone_rows_.empty()) return;
    // A lone file read again refills the boxes only where they are still
    // its, and never says its fault in a box: it may be half written.
    if (reading_again_ && lone_rows_.size() == 1) return RefillFrom(lone_rows_);
    // A remembered file since gone is said where the user will look, once.
    if (lone_rows_.size() > 1 || (lone_rows_.front().fault && reopening_)) {
        OpenList();
        list_->AddRows(std::move(lone_rows_), taken.files, true);
        lone_rows_.clear();
        return;
    }
    // A single row with a fault is shown in a message box; a good one fills the entries.
    if (lone_rows_.front().fault) return ShowFault(*lone_rows_.front().fault);
    Choose(lone_rows_.front());
}

void Form1Window::ShowFault(const std::string& line) {
    MessageBoxW(window_, Utf16(line).c_str(), Utf16(FaultTitle()).c_str(), MB_OK | MB_ICONWARNING);
}

void Form1Window::Choose(const StockRow& row) {
    const std::optional<FileForecast> forecast = ForecastOf(row);
    // A row with no forecast is taken to carry a fault, which is shown.
    if (!forecast) return ShowFault(*row.fault);
    // filling_ keeps these texts, and yosoku_Click's rewrites, from counting as the user's
    // changes.
    filling_ = true;
    for (std::size_t i = 0; i < kEntries; ++i) SetWindowTextW(controls_[i], Utf16(forecast->entries[i]).c_str());
    yosoku_Click();
    filling_ = false;
    // The file's record is added after the explanation yosoku_Click set.
    SetVerdictTip(why_ + L"\n\n" + Utf16(forecast->record));
    SetWindowTextW(window_, Utf16(forecast->title).c_str());
    // Kept so a second reading can refill the boxes from this stock. The list, if open, shows its
    // picture.
    filled_from_ = StockOf(row);
    if (list_ && list_->Handle() != nullptr) list_->ShowPicture(*filled_from_);
}

void Form1Window::Label3_Click() {
    // Opens the site root through services_.open, if it is given.
    if (services_.open) services_.open(window_, site_root_);
}

int RunMessageLoop(Form1Window& window) {
    MSG message;
    // GetMessageW gives 0 on WM_QUIT and -1 on an error; either ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Once the window is gone, messages are dispatched without PreTranslateMessage.
        if (window.Handle() != nullptr && window.PreTranslateMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // After WM_QUIT, wParam holds the code given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}
