/*
 * A top-level window listing stock rows in a virtual list view, with a picture pane under it
 * across a draggable bar and a status line at the bottom. Rows arrive in batches through AddRows
 * into rows_, while shown_ holds their display order as indices into rows_; the list view asks for
 * each cell through LVN_GETDISPINFOW, so sorting only reorders shown_. Open resets both and
 * creates the window on first use, and LayOut places the parts from list_share_. Ctrl keys and the
 * context menu both go through Do, and choosing a row hands it to the chosen_ callback.
 */
#include "main_window_win32/stock_list_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "main_window/form1_design.h"
#include "main_window/list_place.h"
#include "main_window_win32/accessible_name.h"
#include "wide_text/wide_text.h"

namespace {

using backtest::ListColumn;
using backtest::kListColumns;

constexpr wchar_t kClassName[] = L"Yotsubane.StockList";
constexpr int kListId = 100;

// What the keys and the context menu do to the list, one table for both.
struct ListCommand {
    StockListWindow::Command id;
    WPARAM key;  // with Ctrl
    const wchar_t* text;
};
// Each entry's Command plus one is its context menu id, since TrackPopupMenu returns 0 when
// nothing is chosen.
constexpr ListCommand kListCommands[] = {
    {StockListWindow::Command::kCopy, 'C', L"コピー\tCtrl+C"},
    {StockListWindow::Command::kSelectAll, 'A', L"すべて選択\tCtrl+A"},
    {StockListWindow::Command::kSave, 'S', L"CSVで保存…\tCtrl+S"},
};

// Enter chooses the focused row here, whichever notification a list view
// sends for it (Wine's sends none for a row it did not draw selected).
LRESULT CALLBACK EnterChooses(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR self) {
    if (message == WM_KEYDOWN && wparam == VK_RETURN) {
        // Bit 30 of lparam is set for an auto-repeated key, so holding Enter chooses only once.
        if ((lparam & (1 << 30)) == 0) reinterpret_cast<StockListWindow*>(self)->ChooseFocused();
        return 0;
    }
    // The character that follows Enter's key-down is eaten too, so the list view does not act on
    // it a second time.
    if (message == WM_CHAR && wparam == L'\r') return 0;
    auto* window = reinterpret_cast<StockListWindow*>(self);
    // Ctrl and a digit sort by a column, as its header's click does; Ctrl+A,
    // Ctrl+C and Ctrl+S select, copy and save, as the context menu does.
    if (message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
        if (wparam >= '0' && wparam <= '9') {
            if (const auto column = ColumnOfDigit(static_cast<char>(wparam))) {
                window->SortBy(static_cast<int>(*column));
                return 0;
            }
        }
        for (const ListCommand& command : kListCommands) {
            if (wparam == command.key) {
                window->Do(command.id);
                return 0;
            }
        }
    }
    // lparam is the screen point, or -1 when the menu key or Shift+F10 opened it.
    if (message == WM_CONTEXTMENU) {
        window->ShowContextMenu(lparam);
        return 0;
    }
    return DefSubclassProc(list, message, wparam, lparam);
}

}  // namespace

// Only stores the callback; the window is created on the first Open.
StockListWindow::StockListWindow(std::function<void(const StockRow&)> chosen) : chosen_(std::move(chosen)) {}

StockListWindow::~StockListWindow() {
    // DestroyWindow ends in WM_NCDESTROY, which clears window_; the fonts are deleted only after
    // the windows that use them are gone.
    if (window_ != nullptr) DestroyWindow(window_);
    for (HFONT font : {font_, bold_}) {
        if (font != nullptr) DeleteObject(font);
    }
}

void StockListWindow::Create(HWND owner, const std::optional<ScreenBox>& remembered) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kClassName;
    RegisterClassExW(&window_class);

    // GetDpiForWindow returns 0 for a handle it cannot use, and 96 stands in then; at 120 dpi
    // px(8) is 10.
    const UINT dpi = GetDpiForWindow(owner) == 0 ? 96 : GetDpiForWindow(owner);
    const auto px = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
    // Beside or under the window, covering nothing of it, every column in view where there is room.
    RECT beside;
    GetWindowRect(owner, &beside);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    // A remembered box is used as it is; otherwise PlaceList gets the owner's frame, its nearest
    // monitor's work area, the wanted and least sizes and an 8-pixel gap.
    const ScreenBox place = remembered ? *remembered
                                       : PlaceList({beside.left, beside.top, beside.right, beside.bottom},
                                                   {work.left, work.top, work.right, work.bottom},
                                                   WantedListSize(static_cast<int>(dpi)),
                                                   LeastListSize(static_cast<int>(dpi)), px(8));
    // `this` is the creation parameter: WindowProc sets window_ during WM_NCCREATE, and a WM_SIZE
    // sent during creation comes before list_ exists, hence OnMessage's null check.
    window_ = CreateWindowExW(0, kClassName, Utf16(kListTitle).c_str(), WS_OVERLAPPEDWINDOW, place.left, place.top,
                              place.width(), place.height(), owner, nullptr, instance, this);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    metrics.lfMessageFont.lfWeight = FW_BOLD;
    // The same message font made bold, for the chosen row.
    bold_ = CreateFontIndirectW(&metrics.lfMessageFont);

    // LVS_OWNERDATA keeps only a row count in the list view, with text from LVN_GETDISPINFOW and
    // type-ahead search from LVN_ODFINDITEMW; LVS_SHOWSELALWAYS keeps the selection drawn while
    // the picture has focus.
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, Utf16(kListTitle).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                            0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance,
                            nullptr);
    SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    // Subclass id 1 carries this as its reference data, which EnterChooses casts back.
    SetWindowSubclass(list_, EnterChooses, 1, reinterpret_cast<DWORD_PTR>(this));
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    GiveAccessibleName(list_, Utf16(kListTitle));
    for (std::size_t column = 0; column < kListColumns.size(); ++column) {
        std::wstring name = Utf16(kListColumns[column].name);
        LVCOLUMNW header{};
        header.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        header.fmt = kListColumns[column].figure ? LVCFMT_RIGHT : LVCFMT_LEFT;
        header.cx = px(kListColumns[column].least_width);
        header.pszText = name.data();
        ListView_InsertColumn(list_, static_cast<int>(column), &header);
    }
    // After the columns are inserted, as each tip is placed over its header item.
    AddHeaderTips(instance);
    status_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0, window_, nullptr,
                              instance, nullptr);
    SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    picture_.Create(window_, font_);
    // Last, once the list, status line and picture all exist.
    LayOut();
}

void StockListWindow::Open(HWND owner, const std::optional<ScreenBox>& place, Opening opening) {
    // kNew fits the columns once the reading is done and clears the picture; kAgain keeps both,
    // and does not take focus if the window is already shown. chosen_row_ SIZE_MAX means no row
    // chosen.
    fit_when_read_ = opening == Opening::kNew;
    if (window_ == nullptr) Create(owner, place);
    if (opening == Opening::kNew) picture_.Clear();
    rows_.clear();
    shown_.clear();
    chosen_row_ = SIZE_MAX;
    ListView_SetItemCountEx(list_, 0, 0);
    ShowStatus(0, false);
    if (opening == Opening::kAgain && IsWindowVisible(window_)) return;
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    SetFocus(list_);
}

void StockListWindow::AddRows(std::vector<StockRow> rows, std::size_t files, bool done) {
    // True until some batch brings rows, so only the first batch with rows selects row 0.
    const bool first = rows_.empty();
    for (StockRow& row : rows) {
        shown_.push_back(rows_.size());
        rows_.push_back(std::move(row));
    }
    // Every stock judged together, once all are read: the 見立て settles.
    if (done) JudgeTogether(rows_);
    // Fitting measures up to the first 100 shown rows, so it waits for the whole set and then
    // happens once.
    if (done && fit_when_read_ && !rows_.empty()) {
        FitColumns();
        fit_when_read_ = false;
    }
    if (sort_column_ >= 0) {
        const auto column = static_cast<ListColumn>(sort_column_);
        // The chosen order holds as batches arrive; being stable, equal rows keep their arrival
        // order.
        std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
            return RowBefore(rows_[a], rows_[b], column, descending_);
        });
    } else {
        // Faults stay apart, after the stocks.
        std::stable_partition(shown_.begin(), shown_.end(), [&](std::size_t row) { return !rows_[row].fault; });
    }
    // LVSICF_NOSCROLL keeps the view where the user has it while rows stream in, and since the
    // whole list is not invalidated, the next line redraws rows whose place may have changed.
    ListView_SetItemCountEx(list_, static_cast<int>(shown_.size()), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    InvalidateRect(list_, nullptr, FALSE);
    if (first && !shown_.empty()) ListView_SetItemState(list_, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    ShowStatus(files, done);
}

// A header has no tool tips of its own: one tool a column that has a tip,
// over its header item, moved whenever the columns are.
void StockListWindow::AddHeaderTips(HINSTANCE instance) {
    const HWND header = ListView_GetHeader(list_);
    header_tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                   instance, nullptr);
    SendMessageW(header_tips_, TTM_SETMAXTIPWIDTH, 0, 400);
    // tips_ has one entry per column, empty for none, so its index is both the column and the tool
    // id; reserving keeps its strings from moving while tools are added.
    tips_.reserve(kListColumns.size());
    for (std::size_t column = 0; column < kListColumns.size(); ++column) {
        tips_.push_back(Utf16(kListColumns[column].tip));
        if (tips_.back().empty()) continue;
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // TTF_SUBCLASS lets the tooltip watch the header's mouse messages itself.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = header;
        tool.uId = column;
        tool.lpszText = tips_.back().data();
        SendMessageW(header_tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Tools start with an empty rectangle; this gives each its header item's.
    PlaceHeaderTips();
}

void StockListWindow::PlaceHeaderTips() {
    const HWND header = ListView_GetHeader(list_);
    for (std::size_t column = 0; column < tips_.size(); ++column) {
        if (tips_[column].empty()) continue;
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = header;
        tool.uId = column;
        Header_GetItemRect(header, static_cast<int>(column), &tool.rect);
        // TTM_NEWTOOLRECTW finds the tool by hwnd and uId, the column.
        SendMessageW(header_tips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void StockListWindow::ShowStatus(std::size_t files, bool done) {
    SetWindowTextW(status_, Utf16(ListStatus(rows_, files, done)).c_str());
}

int StockListWindow::SharedHeight() const {
    RECT client;
    GetClientRect(window_, &client);
    const UINT dpi = GetDpiForWindow(window_) == 0 ? 96 : GetDpiForWindow(window_);
    // The client height less the status line's 22 and 6 more pixels, scaled, never below 0; for a
    // 628-pixel client at 96 dpi, 600 to share between list, bar and picture.
    return std::max(0, static_cast<int>(client.bottom) - MulDiv(22 + 6, static_cast<int>(dpi), 96));
}

RECT StockListWindow::SplitBar() const {
    RECT client;
    GetClientRect(window_, &client);
    const UINT dpi = GetDpiForWindow(window_) == 0 ? 96 : GetDpiForWindow(window_);
    const auto px = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
    const int shared = SharedHeight();
    // Neither the list nor the picture shrinks to nothing.
    const int least = std::min(px(80), shared / 2);
    // For shared 600 and list_share_ 0.5 the bar spans 300 to 306; a share of 0.05 gives 30,
    // raised to the least, 80. A shared height under 160 makes the least half of it.
    const int top = std::clamp(static_cast<int>(std::lround(shared * list_share_)), least, shared - least);
    return {0, top, client.right, top + px(6)};
}

bool StockListWindow::OnSplitBar(LPARAM where) const {
    const RECT bar = SplitBar();
    // Coordinates are read as signed shorts, since under capture the pointer can be left of or
    // above the client.
    const POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    return PtInRect(&bar, at) != FALSE;
}

void StockListWindow::LayOut() {
    RECT client;
    GetClientRect(window_, &client);
    const UINT dpi = GetDpiForWindow(window_) == 0 ? 96 : GetDpiForWindow(window_);
    const int status_height = MulDiv(22, static_cast<int>(dpi), 96);
    const RECT bar = SplitBar();
    MoveWindow(list_, 0, 0, client.right, bar.top, TRUE);
    MoveWindow(picture_.Handle(), 0, bar.bottom, client.right, std::max(0L, client.bottom - status_height - bar.bottom), TRUE);
    // The status line sits 4 pixels in from each side and 3 below the picture.
    MoveWindow(status_, 4, client.bottom - status_height + 3, client.right - 8, status_height - 3, TRUE);
}

void StockListWindow::SortBy(int column) {
    // The same column again flips the direction; another column starts ascending. Clicking column
    // 2 twice and then column 3 gives 2 up, 2 down, 3 up.
    descending_ = column == sort_column_ && !descending_;
    sort_column_ = column;
    std::size_t focused = SIZE_MAX;
    const int item = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    // The focused row is kept as its index in rows_, which sorting does not move, and found again
    // in shown_ afterwards.
    if (item >= 0) focused = shown_[static_cast<std::size_t>(item)];
    const auto by = static_cast<ListColumn>(column);
    std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
        return RowBefore(rows_[a], rows_[b], by, descending_);
    });
    // The arrow on the header says which column and which way.
    const HWND header = ListView_GetHeader(list_);
    for (int i = 0; i < static_cast<int>(kListColumns.size()); ++i) {
        HDITEMW format{};
        format.mask = HDI_FORMAT;
        Header_GetItem(header, i, &format);
        format.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == column) format.fmt |= descending_ ? HDF_SORTDOWN : HDF_SORTUP;
        Header_SetItem(header, i, &format);
    }
    // The focused row stays the focused row where it now stands, alone selected.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
    const auto at = std::find(shown_.begin(), shown_.end(), focused);
    if (at != shown_.end()) {
        const int now = static_cast<int>(at - shown_.begin());
        ListView_SetItemState(list_, now, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        ListView_EnsureVisible(list_, now, FALSE);
    }
    InvalidateRect(list_, nullptr, FALSE);
}

bool StockListWindow::TabBetweenParts(const MSG& message) {
    // True when the key was handled here and is not to be dispatched; Tab and Shift+Tab alike move
    // to the other part, as there are only two.
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || window_ == nullptr) return false;
    if (message.hwnd != list_ && message.hwnd != picture_.Handle()) return false;
    SetFocus(message.hwnd == list_ ? picture_.Handle() : list_);
    return true;
}

// -1 when no row has focus, which Choose ignores.
void StockListWindow::ChooseFocused() { Choose(ListView_GetNextItem(list_, -1, LVNI_FOCUSED)); }

void StockListWindow::Do(Command command) {
    switch (command) {
        case Command::kCopy: return CopySelected();
        case Command::kSelectAll: ListView_SetItemState(list_, -1, LVIS_SELECTED, LVIS_SELECTED); return;
        case Command::kSave: return AskWhereToSave();
    }
}

void StockListWindow::ShowContextMenu(LPARAM where) {
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == static_cast<LPARAM>(-1)) {  // from the keyboard: at the focused row
        RECT row{};
        // The first row when none has focus; on an empty list the rectangle stays zero, so the
        // menu opens at the list's corner.
        ListView_GetItemRect(list_, std::max(ListView_GetNextItem(list_, -1, LVNI_FOCUSED), 0), &row, LVIR_LABEL);
        at = {row.left, row.bottom};
        ClientToScreen(list_, &at);
    }
    const HMENU menu = CreatePopupMenu();
    for (const ListCommand& command : kListCommands) {
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(command.id) + 1, command.text);
    }
    const auto chosen = static_cast<UINT_PTR>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr));
    DestroyMenu(menu);
    if (chosen != 0) Do(static_cast<Command>(chosen - 1));
}

std::vector<const StockRow*> StockListWindow::RowsShown(bool selected_only) const {
    std::vector<const StockRow*> rows;
    if (!selected_only) {
        for (const std::size_t row : shown_) rows.push_back(&rows_[row]);
        return rows;
    }
    // Selected rows in display order; an index past shown_ is skipped.
    for (int item = ListView_GetNextItem(list_, -1, LVNI_SELECTED); item >= 0;
         item = ListView_GetNextItem(list_, item, LVNI_SELECTED)) {
        if (static_cast<std::size_t>(item) < shown_.size()) rows.push_back(&rows_[shown_[static_cast<std::size_t>(item)]]);
    }
    return rows;
}

void StockListWindow::CopySelected() {
    const std::vector<const StockRow*> rows = RowsShown(true);
    if (rows.empty()) return;
    const std::wstring text = Utf16(CopiedRows(rows, "\r\n"));
    if (!OpenClipboard(window_)) return;
    EmptyClipboard();
    // Counts the terminator: "ab" is 3 wide characters, 6 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* place = GlobalLock(memory)) {
            std::memcpy(place, text.c_str(), bytes);
            GlobalUnlock(memory);
            // Once SetClipboardData succeeds the clipboard owns the memory; only on failure is it
            // freed here.
            if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void StockListWindow::AskWhereToSave() {
    // Room for a long path: Windows 10 and 11 allow them where enabled.
    std::wstring path = L"一覧.csv";
    // The suggested name stays at the start, followed by nulls; the dialog writes a
    // null-terminated path, cut to length afterwards.
    path.resize(32768);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = L"CSV (*.csv)\0*.csv\0";
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrDefExt = L"csv";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog)) return;
    path.resize(std::wcslen(path.c_str()));
    SaveTo(path);
}

bool StockListWindow::SaveTo(const std::wstring& path) const {
    // Every shown row in display order, selected or not.
    const std::string csv = SavedCsv(RowsShown(false));
    // Written beside it and put in its place only when whole, so that a full
    // disk never leaves a file half written over the one that was there.
    const std::wstring beside = path + L".part";
    bool written = false;
    if (std::FILE* file = _wfopen(beside.c_str(), L"wb")) {
        written = std::fwrite(csv.data(), 1, csv.size(), file) == csv.size();
        // fclose can fail while writing out buffered data, so its result counts as well.
        written = std::fclose(file) == 0 && written;
        written = written && MoveFileExW(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        // The original file is untouched on any failure and the partial one removed; a file that
        // could not be opened also ends in the warning.
        if (!written) DeleteFileW(beside.c_str());
    }
    if (!written) {
        const std::wstring message = L"保存できません: " + path;
        MessageBoxW(window_, message.c_str(), L"一覧を保存", MB_OK | MB_ICONWARNING);
    }
    return written;
}

void StockListWindow::Choose(int item) {
    if (item < 0 || static_cast<std::size_t>(item) >= shown_.size()) return;
    // The index into rows_ is kept, so the bold row follows its stock through later sorts.
    chosen_row_ = shown_[static_cast<std::size_t>(item)];
    InvalidateRect(list_, nullptr, FALSE);
    chosen_(rows_[chosen_row_]);
}

LRESULT CALLBACK StockListWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<StockListWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    auto* self = reinterpret_cast<StockListWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages before WM_NCCREATE, such as WM_GETMINMAXINFO, find no pointer yet and get the
    // default handling.
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->OnMessage(message, wparam, lparam);
}

LRESULT StockListWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE:
            if (list_ != nullptr) LayOut();
            return 0;
        case WM_SETFOCUS:
            // Focus given to the window goes on to the list.
            SetFocus(list_);
            return 0;
        case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR*>(lparam), lparam);
        case WM_SETCURSOR: {
            POINT at;
            GetCursorPos(&at);
            ScreenToClient(window_, &at);
            // wparam is the window under the pointer; only the frame's own client area, not a
            // child, shows the resize cursor, and TRUE stops the default one.
            if (reinterpret_cast<HWND>(wparam) == window_ && OnSplitBar(MAKELPARAM(at.x, at.y))) {
                SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
                return TRUE;
            }
            break;
        }
        case WM_LBUTTONDOWN:
            if (OnSplitBar(lparam)) {
                // The bar moves with the pointer from where it was taken.
                drag_offset_ = static_cast<short>(HIWORD(lparam)) - SplitBar().top;
                dragging_ = true;
                SetCapture(window_);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (dragging_) {
                const int top = static_cast<short>(HIWORD(lparam)) - drag_offset_;
                // With shared 600 a top of 400 gives 0.667; SplitBar clamps further, and max(1,
                // ...) keeps a zero height from dividing.
                list_share_ = std::clamp(static_cast<double>(top) / std::max(1, SharedHeight()), 0.0, 1.0);
                LayOut();
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            // Capture taken by another window ends the drag too; ReleaseCapture, needed only on
            // button up, itself sends WM_CAPTURECHANGED.
            if (dragging_ && message == WM_LBUTTONUP) ReleaseCapture();
            dragging_ = false;
            return 0;
        case WM_CLOSE:
            // Closing only hides the window, keeping its rows and layout for the next Open;
            // closing_ is told first.
            if (closing_) closing_();
            ShowWindow(window_, SW_HIDE);
            return 0;
        case WM_NCDESTROY:
            // The last message a window gets; window_ null tells the destructor and Open that it
            // is gone.
            window_ = nullptr;
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

// ファイル, the one column whose text may be cut, is the last, which takes
// what is left of the view.
static_assert(static_cast<std::size_t>(ListColumn::kFile) + 1 == backtest::kListColumnCount);

// Each width is the widest of the header and the first 100 shown cells, plus 16 pixels, but not
// under the column's least width. The last column gets what is left: with a 900-pixel client, 700
// taken by the others and a 17-pixel scroll bar, room is 183, so a measured 250 becomes 183,
// unless its least width is larger.
void StockListWindow::FitColumns() {
    const UINT dpi = GetDpiForWindow(window_) == 0 ? 96 : GetDpiForWindow(window_);
    const int padding = MulDiv(16, static_cast<int>(dpi), 96);
    const int columns = static_cast<int>(kListColumns.size());
    const int file = columns - 1;
    int others = 0;
    for (int column = 0; column < columns; ++column) {
        int width = ListView_GetStringWidth(list_, Utf16(kListColumns[static_cast<std::size_t>(column)].name).c_str());
        for (std::size_t item = 0; item < shown_.size() && item < 100; ++item) {
            const std::string& cell = rows_[shown_[item]].cells[static_cast<std::size_t>(column)];
            width = std::max(width, ListView_GetStringWidth(list_, Utf16(cell).c_str()));
        }
        width = std::max(width + padding, MulDiv(kListColumns[static_cast<std::size_t>(column)].least_width,
                                                 static_cast<int>(dpi), 96));
        if (column == file) {
            RECT client;
            GetClientRect(list_, &client);
            const int room = client.right - others - GetSystemMetricsForDpi(SM_CXVSCROLL, dpi);
            width = std::max(MulDiv(kListColumns[static_cast<std::size_t>(file)].least_width, static_cast<int>(dpi), 96),
                             std::min(width, room));
        }
        ListView_SetColumnWidth(list_, column, width);
        if (column != file) others += width;
    }
    PlaceHeaderTips();
}

std::wstring StockListWindow::FittedInTheMiddle(const std::wstring& text, int width) const {
    const HDC dc = GetDC(list_);
    const HGDIOBJ was = SelectObject(dc, font_);
    const auto wide = [dc](const std::wstring& shown) {
        SIZE size{};
        GetTextExtentPoint32W(dc, shown.data(), static_cast<int>(shown.size()), &size);
        return size.cx;
    };
    std::wstring fitted = text;
    if (wide(text) > width) {
        // Whole characters only: a surrogate pair is never split.
        std::vector<std::size_t> starts;
        // A high surrogate with a unit after it counts as one character with it; one at the very
        // end counts alone.
        for (std::size_t at = 0; at < text.size(); at += IS_HIGH_SURROGATE(text[at]) && at + 1 < text.size() ? 2 : 1) {
            starts.push_back(at);
        }
        starts.push_back(text.size());
        // starts[i] is where character i begins, with the text's end last, so starts[characters -
        // tail] begins the kept tail.
        const std::size_t characters = starts.size() - 1;
        // The most characters kept, the head taking the odd one: the start
        // and the end of a name say what it is.
        std::size_t low = 0, high = characters;
        while (low < high) {
            // The upper middle, so low = kept always moves and the search ends. Keeping 5
            // characters shows 3 before the ellipsis and 2 after: "abc…yz".
            const std::size_t kept = (low + high + 1) / 2;
            const std::size_t head = (kept + 1) / 2, tail = kept / 2;
            const std::wstring shown = text.substr(0, starts[head]) + L"\u2026" + text.substr(starts[characters - tail]);
            if (wide(shown) <= width) {
                low = kept;
            } else {
                high = kept - 1;
            }
        }
        // low is 0 when nothing fits, leaving the ellipsis alone.
        const std::size_t head = (low + 1) / 2, tail = low / 2;
        fitted = text.substr(0, starts[head]) + L"\u2026" + text.substr(starts[characters - tail]);
    }
    SelectObject(dc, was);
    ReleaseDC(list_, dc);
    return fitted;
}

LRESULT StockListWindow::OnNotify(const NMHDR& header, LPARAM lparam) {
    if (list_ != nullptr && header.hwndFrom == ListView_GetHeader(list_)) {
        // Notifications from the list's header only move the tips after a column is resized.
        if (header.code == HDN_ENDTRACKW || header.code == HDN_ITEMCHANGEDW) PlaceHeaderTips();
        return 0;
    }
    if (header.hwndFrom != list_) return 0;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lparam)->item;
            // Only text is asked for; an index past the shown rows gets nothing.
            if ((item.mask & LVIF_TEXT) == 0 || item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= shown_.size()) {
                return 0;
            }
            const StockRow& row = rows_[shown_[static_cast<std::size_t>(item.iItem)]];
            // cell_ is a member so the pointer returned stays valid after this call, until the
            // next request.
            cell_ = Utf16(row.cells[static_cast<std::size_t>(item.iSubItem)]);
            if (item.iSubItem == static_cast<int>(ListColumn::kFile)) {
                // The list view would cut the end, the name's extension and
                // its last words; the middle goes instead.
                const UINT dpi = GetDpiForWindow(window_) == 0 ? 96 : GetDpiForWindow(window_);
                // 12 pixels, scaled, are left for the cell's margins.
                cell_ = FittedInTheMiddle(cell_, ListView_GetColumnWidth(list_, item.iSubItem) - MulDiv(12, static_cast<int>(dpi), 96));
            }
            item.pszText = cell_.data();
            return 0;
        }
        case LVN_GETINFOTIPW: {
            // The whole path, and a fault's reason, over the row.
            auto& tip = *reinterpret_cast<NMLVGETINFOTIPW*>(lparam);
            if (tip.iItem < 0 || static_cast<std::size_t>(tip.iItem) >= shown_.size() || tip.cchTextMax <= 0) return 0;
            const StockRow& row = rows_[shown_[static_cast<std::size_t>(tip.iItem)]];
            const std::wstring text = Utf16(row.stock.file + (row.fault ? "\n" + *row.fault : std::string()));
            const std::size_t room = static_cast<std::size_t>(tip.cchTextMax) - 1;
            text.copy(tip.pszText, room);
            // cchTextMax counts the terminator: with 5, "abcdefg" is shown as "abcd".
            tip.pszText[std::min(text.size(), room)] = L'\0';
            return 0;
        }
        case LVN_ODFINDITEMW: {
            const auto& find = *reinterpret_cast<const NMLVFINDITEMW*>(lparam);
            // LVFI_PARTIAL implies a string, and Wine sends it alone.
            if ((find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || find.lvfi.psz == nullptr) return -1;
            std::vector<const StockRow*> shown;
            shown.reserve(shown_.size());
            for (const std::size_t row : shown_) shown.push_back(&rows_[row]);
            // The index returned is in display order, matching the list view's items; a negative
            // iStart starts from 0.
            const auto found = FindRow(shown, Utf8(find.lvfi.psz), static_cast<std::size_t>(std::max(find.iStart, 0)));
            return found ? static_cast<LRESULT>(*found) : -1;
        }
        case LVN_COLUMNCLICK:
            SortBy(reinterpret_cast<const NMLISTVIEW*>(lparam)->iSubItem);
            return 0;
        case NM_DBLCLK:
            Choose(reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem);
            return 0;
        case NM_CUSTOMDRAW: {
            auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(lparam);
            // Asking for item notifications gives each row its own ITEMPREPAINT stage, where
            // dwItemSpec is its display index.
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                const auto item = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
                if (item >= shown_.size()) return CDRF_DODEFAULT;
                // A fault is muted, apart from the stocks.
                if (rows_[shown_[item]].fault) {
                    draw.clrText = form1::kStaleVerdictColour;
                    return CDRF_NEWFONT;
                }
                if (shown_[item] == chosen_row_) {
                    SelectObject(draw.nmcd.hdc, bold_);
                    return CDRF_NEWFONT;
                }
            }
            return CDRF_DODEFAULT;
        }
    }
    return 0;
}
