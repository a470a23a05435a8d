// The Windows window, created in this process and inspected through the
// Win32 API as a table of cases: every control's class, text and rectangle
// at 96 and 144 dots per inch, the frame's styles, the keyboard order, the
// colours, typing and clicking, the link and the panel; and the real
// program, closed through WM_CLOSE. Runs under Wine on an X display.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <exdispid.h>
#include <oleacc.h>

#include "main_window/form1_design.h"
#include "main_window/remembered.h"
#include "main_window/stock_rows.h"
#include "main_window/stock_picture.h"
#include "main_window_win32/browser_events.h"
#include "main_window_win32/chart_gdi.h"
#include "main_window_win32/form1_window.h"
#include "main_window_win32/resource_ids.h"
#include "main_window_win32/stock_list_window.h"
#include "wide_text/wide_text.h"

namespace {

const std::wstring kRoot = L"http://127.0.0.1:9/";

// WM_GETTEXT rather than GetWindowTextW, which reads only captions of
// another process's windows, not what its entries hold.
std::wstring TextOf(HWND control) {
    wchar_t text[512] = {};
    SendMessageW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
}

std::wstring ClassOf(HWND control) {
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    return name;
}

RECT InParent(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A panel that records what it is asked to show.
struct StandInPanel : Panel {
    std::vector<std::wstring>* shown;
    explicit StandInPanel(std::vector<std::wstring>* addresses) : shown(addresses) {}
    void Navigate(const std::wstring& address) override { shown->push_back(address); }
    void Move(const RECT&) override {}
};

class Form1WindowTest : public ::testing::Test {
protected:
    void SetUp() override { Open(/*with_panel=*/false); }

    void Open(bool with_panel) {
        window_.reset();
        Form1Services services;
        services.open = [this](HWND, const std::wstring& address) { opened_.push_back(address); };
        if (with_panel) {
            services.panel = [this](HWND, const RECT&) { return std::make_unique<StandInPanel>(&shown_); };
        } else {
            services.panel = [](HWND, const RECT&) { return std::unique_ptr<Panel>(); };  // creation fails
        }
        window_ = std::make_unique<Form1Window>(kRoot, std::move(services));
        ASSERT_NE(window_->Create(GetModuleHandleW(nullptr), SW_SHOW), nullptr);
        Pump();
    }

    void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (window_->PreTranslateMessage(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Files are read on a thread of their own: the messages it posts are
    // pumped until `done` holds, for ten seconds at the most.
    template <typename Done>
    void PumpUntil(const Done& done) {
        for (int waited = 0; waited < 10000 && !done(); waited += 10) {
            Pump();
            Sleep(10);
        }
        Pump();
    }

    // A key as the message loop gets it: through the window's own handling first.
    void Press(HWND target, WPARAM key) {
        MSG down{target, WM_KEYDOWN, key, 1, 0, {}};
        if (!window_->PreTranslateMessage(down)) {
            TranslateMessage(&down);
            DispatchMessageW(&down);
        }
        MSG up{target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001), 0, {}};
        if (!window_->PreTranslateMessage(up)) DispatchMessageW(&up);
        Pump();
    }

    HWND Control(const char* name) { return window_->Control(name); }

    void Type(const std::vector<std::wstring>& texts) {
        const char* boxes[] = {"owarine(0)", "dekidaka(0)", "owarine(1)", "dekidaka(1)", "owarine(2)", "dekidaka(2)"};
        for (std::size_t i = 0; i < texts.size(); ++i) SetWindowTextW(Control(boxes[i]), texts[i].c_str());
    }

    std::unique_ptr<Form1Window> window_;
    std::vector<std::wstring> opened_;
    std::vector<std::wstring> shown_;
};

TEST_F(Form1WindowTest, EveryControlAsDrawnAt96And144Dpi) {
    for (const UINT dpi : {96U, 144U}) {
        if (dpi != window_->Dpi()) {
            RECT where;
            GetWindowRect(window_->Handle(), &where);
            SendMessageW(window_->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&where));
        }
        RECT client;
        GetClientRect(window_->Handle(), &client);
        EXPECT_EQ(client.right, form1::ToPixels(7335, static_cast<int>(dpi)));
        EXPECT_EQ(client.bottom, form1::ToPixels(4470, static_cast<int>(dpi)));
        for (const form1::Control& control : form1::kControls) {
            if (control.kind == form1::Kind::kWebBrowser) continue;  // no panel: its creation failed
            SCOPED_TRACE(std::string(control.name) + " at " + std::to_string(dpi) + " dpi");
            const HWND handle = window_->Control(control.name);
            ASSERT_NE(handle, nullptr);
            const wchar_t* expected_class = control.kind == form1::Kind::kTextBox ? L"Edit"
                                            : control.kind == form1::Kind::kLabel ? L"Static"
                                                                                  : L"Button";
            EXPECT_EQ(_wcsicmp(ClassOf(handle).c_str(), expected_class), 0) << ClassOf(handle).size();
            const std::wstring caption = control.caption == form1::kSiteRoot ? kRoot : Utf16(control.caption);
            EXPECT_TRUE(TextOf(handle) == caption);
            const RECT rect = InParent(handle);
            EXPECT_EQ(rect.left, form1::ToPixels(control.rect.left, static_cast<int>(dpi)));
            EXPECT_EQ(rect.top, form1::ToPixels(control.rect.top, static_cast<int>(dpi)));
            if (control.name == "予想") continue;  // sized to its text
            EXPECT_EQ(rect.right - rect.left, form1::ToPixels(control.rect.width, static_cast<int>(dpi)));
            EXPECT_EQ(rect.bottom - rect.top, form1::ToPixels(control.rect.height, static_cast<int>(dpi)));
        }
    }
}

TEST_F(Form1WindowTest, FrameHasACloseBoxOnly) {
    const LONG_PTR style = GetWindowLongPtrW(window_->Handle(), GWL_STYLE);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_TRUE(TextOf(window_->Handle()) == Utf16(form1::kCaption));
}

TEST_F(Form1WindowTest, TabFollowsTheKeyboardOrderFromTodaysClose) {
    EXPECT_EQ(GetFocus(), Control("owarine(0)"));
    HWND at = Control("owarine(0)");
    for (const char* next : {"dekidaka(0)", "owarine(1)", "dekidaka(1)", "owarine(2)", "dekidaka(2)", "yosoku",
                             "Label3", "owarine(0)"}) {
        SCOPED_TRACE(next);
        at = GetNextDlgTabItem(window_->Handle(), at, FALSE);
        EXPECT_EQ(at, Control(next));
    }
    EXPECT_EQ(GetNextDlgTabItem(window_->Handle(), Control("owarine(0)"), TRUE), Control("Label3"));
}

TEST_F(Form1WindowTest, ColoursAsDrawn) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const auto brush_colour = [](LRESULT brush) {
        LOGBRUSH logical{};
        GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof logical, &logical);
        return logical.lbColor;
    };
    const LRESULT label = SendMessageW(window_->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(Control("Label2")));
    EXPECT_EQ(brush_colour(label), form1::kNavy);
    EXPECT_EQ(GetTextColor(dc), form1::kWhite);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    const LRESULT today = SendMessageW(window_->Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(Control("owarine(0)")));
    EXPECT_EQ(brush_colour(today), form1::kWhite);
    const LRESULT other = SendMessageW(window_->Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(Control("dekidaka(0)")));
    EXPECT_EQ(brush_colour(other), GetSysColor(COLOR_WINDOW));
    DeleteDC(dc);
}

struct ForecastCase {
    std::vector<std::wstring> typed;
    std::vector<std::wstring> shown;
    std::wstring verdict;
};

TEST_F(Form1WindowTest, ForecastRewritesTheEntriesAndShowsTheVerdict) {
    const ForecastCase cases[] = {
        {{L"", L"", L"", L"", L"", L""}, {L"0", L"0", L"0", L"0", L"0", L"0"}, L"明日は大きな変化はないでしょう"},
        {{L"120", L"3000", L"110", L"2000", L"100", L"1000"},
         {L"120", L"3000", L"110", L"2000", L"100", L"1000"}, L"明日は下げる確率が高いでしょう"},
        {{L"90円", L"800", L" 100", L"1,000", L"９５", L"¥1200"},
         {L"90", L"800", L"100", L"1000", L"95", L"1200"}, L"明日は上がる確率が高いでしょう"},
        {{L"120", L"3000", L"110", L"1e400", L"100", L"1000"},
         {L"120", L"3000", L"110", L"1e400", L"100", L"1000"}, L"数値が大きすぎるため予想できません"},
    };
    const char* boxes[] = {"owarine(0)", "dekidaka(0)", "owarine(1)", "dekidaka(1)", "owarine(2)", "dekidaka(2)"};
    for (const auto& [typed, shown, verdict] : cases) {
        SCOPED_TRACE(testing::PrintToString(shown.size()) + " " + std::to_string(&typed - &cases[0].typed));
        Type(typed);
        SendMessageW(Control("yosoku"), BM_CLICK, 0, 0);
        for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_TRUE(TextOf(Control(boxes[i])) == shown[i]) << i;
        EXPECT_TRUE(TextOf(Control("予想")) == verdict);
        const RECT line = InParent(Control("予想"));
        EXPECT_EQ(line.left, 33);
        EXPECT_EQ(line.top, 36);
    }
}

TEST_F(Form1WindowTest, EnterPressesTheFocusedButtonButNotFromAnEntry) {
    SetFocus(Control("owarine(0)"));
    Press(Control("owarine(0)"), VK_RETURN);
    EXPECT_TRUE(TextOf(Control("予想")) == Utf16(form1::kPrompt));
    EXPECT_TRUE(TextOf(Control("owarine(0)")).empty());

    SetFocus(Control("yosoku"));
    Press(Control("yosoku"), VK_RETURN);
    EXPECT_TRUE(TextOf(Control("予想")) == L"明日は大きな変化はないでしょう");
    EXPECT_TRUE(TextOf(Control("owarine(0)")) == L"0");
}

TEST_F(Form1WindowTest, LinkOpensTheHomePageOncePerClickKeyOrDoubleClick) {
    const HWND link = Control("Label3");
    SendMessageW(link, BM_CLICK, 0, 0);
    EXPECT_EQ(opened_, std::vector<std::wstring>{kRoot});

    SetFocus(link);
    Press(link, VK_RETURN);
    EXPECT_EQ(opened_.size(), 2U);
    Press(link, VK_SPACE);
    EXPECT_EQ(opened_.size(), 3U);

    const LPARAM inside = MAKELPARAM(5, 5);
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    SendMessageW(link, WM_LBUTTONUP, 0, inside);
    SendMessageW(link, WM_LBUTTONDBLCLK, MK_LBUTTON, inside);
    SendMessageW(link, WM_LBUTTONUP, 0, inside);
    Pump();
    EXPECT_EQ(opened_.size(), 4U);
    EXPECT_EQ(opened_.back(), kRoot);
}

std::wstring ToolTipOf(HWND window, HWND control) {
    HWND tooltip = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND candidate, LPARAM found) {
        wchar_t name[64] = {};
        GetClassNameW(candidate, name, 64);
        if (_wcsicmp(name, TOOLTIPS_CLASSW) == 0) *reinterpret_cast<HWND*>(found) = candidate;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&tooltip));
    if (tooltip == nullptr) return L"<no tool tip control>";
    wchar_t text[512] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
    return text;
}

TEST_F(Form1WindowTest, VerdictExplainsItselfInItsToolTip) {
    EXPECT_TRUE(ToolTipOf(window_->Handle(), Control("予想")).empty());
    Type({L"120", L"3000", L"110", L"2000", L"100", L"1000"});
    SendMessageW(Control("yosoku"), BM_CLICK, 0, 0);
    EXPECT_TRUE(ToolTipOf(window_->Handle(), Control("予想")) ==
                L"規則1　-1　出来高が2日続けて増えた\n規則2　-1　終値が2日続けて上がった");
    Type({L"1e400", L"0", L"0", L"0", L"0", L"0"});
    SendMessageW(Control("yosoku"), BM_CLICK, 0, 0);
    EXPECT_TRUE(ToolTipOf(window_->Handle(), Control("予想")).empty());
}

// What a screen reader hears as a control's description, through MSAA.
std::wstring DescriptionOf(HWND control) {
    IAccessible* accessible = nullptr;
    if (AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible)) != S_OK) {
        return L"<no accessible object>";
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR heard = nullptr;
    accessible->get_accDescription(self, &heard);
    std::wstring description = heard != nullptr ? heard : L"";
    SysFreeString(heard);
    accessible->Release();
    return description;
}

// Typing new values left the old values' verdict beside them as if it were
// theirs: it stays until 予測, as designed, but in grey, its tool tip and
// description saying whose it is.
TEST_F(Form1WindowTest, AVerdictTurnsGreyOnceAnEntryChangesUntilTheNextForecast) {
    const HWND verdict = Control("予想");
    const auto colour = [&] {
        const HDC dc = GetDC(verdict);
        SendMessageW(window_->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(verdict));
        const COLORREF text = GetTextColor(dc);
        ReleaseDC(verdict, dc);
        return text;
    };
    const std::wstring stale = Utf16(form1::kStaleVerdictDescription);
    Type({L"120", L"3000", L"110", L"2000", L"100", L"1000"});
    EXPECT_EQ(colour(), form1::kWhite);  // the prompt is no verdict
    SendMessageW(Control("yosoku"), BM_CLICK, 0, 0);
    const std::wstring shown = TextOf(verdict), why = ToolTipOf(window_->Handle(), verdict);
    SetWindowTextW(Control("owarine(0)"), L"121");
    EXPECT_TRUE(TextOf(verdict) == shown);
    EXPECT_EQ(colour(), form1::kStaleVerdictColour);
    EXPECT_TRUE(ToolTipOf(window_->Handle(), verdict) == stale) << Utf8(ToolTipOf(window_->Handle(), verdict));
    EXPECT_TRUE(DescriptionOf(verdict) == stale) << Utf8(DescriptionOf(verdict));
    SendMessageW(Control("yosoku"), BM_CLICK, 0, 0);
    EXPECT_EQ(colour(), form1::kWhite);
    EXPECT_TRUE(ToolTipOf(window_->Handle(), verdict) == why);
}

// Saves the picture where the environment `variable` says, as a 32-bit BMP,
// for the screenshot script; nothing when it is not set.
void SaveBitmap(const std::vector<std::uint32_t>& pixels, int width, int height,
                const wchar_t* variable = L"YOTSUBANE_SCREENSHOT") {
    wchar_t path[MAX_PATH] = {};
    if (GetEnvironmentVariableW(variable, path, MAX_PATH) == 0) return;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    const DWORD bytes = static_cast<DWORD>(pixels.size() * 4);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    if (FILE* out = _wfopen(path, L"wb")) {
        std::fwrite(&file, sizeof file, 1, out);
        std::fwrite(&info, sizeof info, 1, out);
        std::fwrite(pixels.data(), 1, bytes, out);
        std::fclose(out);
    }
}

// What the screen shows of a rectangle of it, as 0xRRGGBB pixels, row by
// row: what a user sees, with no repaint asked for first.
std::vector<std::uint32_t> ScreenPixels(const RECT& on_screen) {
    const int width = on_screen.right - on_screen.left;
    const int height = on_screen.bottom - on_screen.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, on_screen.left, on_screen.top, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> picture(pixels, pixels + static_cast<std::size_t>(width) * height);
    for (std::uint32_t& pixel : picture) pixel &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

// What the message box of a file that cannot be read said; a timer closes
// it, since it runs its own message loop.
std::wstring* g_message = nullptr;
std::wstring g_message_title;

void CALLBACK AnswerMessageBox(HWND, UINT, UINT_PTR, DWORD) {
    if (const HWND box = FindWindowW(L"#32770", nullptr); box != nullptr && GetDlgItem(box, 0xFFFF) != nullptr) {
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        *g_message = text;
        g_message_title = TextOf(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

// Files dropped from Explorer: WM_DROPFILES with a DROPFILES block naming them.
void DropFiles(HWND window, const std::vector<std::wstring>& paths) {
    std::wstring names;
    for (const std::wstring& path : paths) names += path + L'\0';
    const SIZE_T bytes = sizeof(DROPFILES) + (names.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(drop + 1));
    GlobalUnlock(memory);
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

std::wstring TempFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return folder;
}

std::wstring SaveFile(const std::wstring& name, const std::string& contents) {
    const std::wstring path = TempFolder() + name;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

const std::string kOneStock =
    "Date,Close,Volume\n2024-01-04,100,1000\n2024-01-05,110,2000\n2024-01-09,120,3000\n2024-01-10,115,2500\n"
    "2024-01-11,118,2600\n2024-01-12,121,2700\n2024-01-15,119,2900\n";

std::string MarketFile() {
    std::string rows = "コード,銘柄名,日付,終値,出来高\n";
    for (const std::string_view day : {"04", "05", "09", "10", "11"}) {
        for (const std::string_view stock : {"9984,ソフトバンクG,1", "7203,トヨタ自動車,2"}) {
            // code, name, 2024-01-DD, close (1DD or 2DD), volume (100DD or 200DD)
            rows.append(stock.substr(0, stock.size() - 1)).append("2024-01-").append(day).append(",");
            rows.append(stock.substr(stock.size() - 1)).append(day).append(",");
            rows.append(stock.substr(stock.size() - 1)).append("00").append(day).append("\n");
        }
    }
    return rows;
}

// The list's cells as its report view gives them to a screen reader.
std::vector<std::wstring> ListRow(HWND list, int item) {
    std::vector<std::wstring> cells;
    for (int column = 0; column < static_cast<int>(backtest::kListColumns.size()); ++column) {
        wchar_t text[256] = {};
        ListView_GetItemText(list, item, column, text, 256);
        cells.emplace_back(text);
    }
    return cells;
}

struct PriceFileCase {
    std::wstring name;
    std::string contents;
    std::wstring code;  // a market file's stock, chosen from the list by typing its code and Enter
    std::vector<std::wstring> entries;  // none: the entries stay as they were
    std::wstring verdict;
    std::wstring tool_tip;
    std::wstring title;
    std::wstring fault_ends;
    std::wstring fault_ends_english;
};

// The window reads a dropped price file on a thread of its own: the entries
// get its last three days, the verdict is the backtest's latest, its tool
// tip adds the record (this verdict's hits first, then all forecasts', the
// figures yotsubane-forecast --backtest prints for these files) and the
// title names the file; a market file lists its stocks, chosen from by the
// keyboard; a broken file's fault shows in a message box and changes
// nothing.
TEST_F(Form1WindowTest, ADroppedPriceFileFillsTheEntriesAndAddsItsRecord) {
    const std::wstring caption = L" - " + Utf16(form1::kCaption);
    const PriceFileCase cases[] = {
        {L"株価 テスト.csv", kOneStock, L"",
         {L"119", L"2900", L"121", L"2700", L"118", L"2600"}, L"明日は大きな変化はないでしょう",
         L"規則1　-1　出来高が2日続けて増えた\n規則5　+1　昨日の終値が3日間の天井\n\n"
         L"この予想の的中：上げ下げを言わない予想なので、的中は数えません\n"
         L"この予想：0回（翌日 上昇 0、下落 0、変わらず 0）\n"
         L"すべての予想の的中：4/4（100.0%）\n常に上げ：2/4（50.0%）\n前日と同じ向き：1/4（25.0%）\n"
         L"見立て：判定が30回に満たず、まだ何とも言えません\nファイル：株価 テスト.csv\n最新の日：2024-01-15",
         L"株価 テスト.csv 2024-01-15" + caption, L"", L""},
        {L"全銘柄.csv", MarketFile(), L"7203",
         {L"211", L"20011", L"210", L"20010", L"209", L"20009"}, L"明日は下げる確率が高いでしょう",
         L"規則1　-1　出来高が2日続けて増えた\n規則2　-1　終値が2日続けて上がった\n\n"
         L"この予想の的中：0/2（0.0%）\nこの予想：2回（翌日 上昇 2、下落 0、変わらず 0）\n"
         L"すべての予想の的中：0/2（0.0%）\n常に上げ：2/2（100.0%）\n前日と同じ向き：2/2（100.0%）\n"
         L"見立て：判定が30回に満たず、まだ何とも言えません\nファイル：全銘柄.csv（7203 トヨタ自動車）\n"
         L"最新の日：2024-01-11",
         L"7203 トヨタ自動車 2024-01-11" + caption, L"", L""},
        {L"壊れた.csv", "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,x,2\n2024-01-09,3,3\n2024-01-10,4,4\n",
         L"", {}, Utf16(form1::kPrompt), L"", Utf16(form1::kCaption), L"壊れた.csv:3: 終値 \"x\" は数だけではありません",
         L"壊れた.csv:3: the close \"x\" is not a number alone"},
    };
    for (const PriceFileCase& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        Open(/*with_panel=*/false);
        std::wstring message;
        g_message = &message;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerMessageBox);
        DropFiles(window_->Handle(), {SaveFile(c.name, c.contents)});
        PumpUntil([&] { return !TextOf(Control("owarine(0)")).empty() || !message.empty() || window_->List(); });
        if (!c.code.empty()) {
            ASSERT_NE(window_->List(), nullptr);
            const HWND list = window_->List()->List();
            PumpUntil([&] { return ListView_GetItemCount(list) == 2; });
            EXPECT_EQ(Utf8(ListRow(list, 0)[0]) + Utf8(ListRow(list, 1)[0]), "99847203");  // the file's order
            EXPECT_EQ(Utf8(ListRow(list, 1)[4]), Utf8(c.verdict));
            SetFocus(list);
            for (const wchar_t key : c.code) SendMessageW(list, WM_CHAR, key, 1);  // a repeat count of 1, as typed
            EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 1);
            SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
            Pump();
            EXPECT_TRUE(IsWindowVisible(window_->List()->Handle()));  // the list stays beside the window
        }
        KillTimer(nullptr, timer);
        g_message = nullptr;
        const char* boxes[] = {"owarine(0)", "dekidaka(0)", "owarine(1)", "dekidaka(1)", "owarine(2)", "dekidaka(2)"};
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_TRUE(TextOf(Control(boxes[i])) == (c.entries.empty() ? L"" : c.entries[i])) << boxes[i];
        }
        EXPECT_TRUE(TextOf(Control("予想")) == c.verdict) << Utf8(TextOf(Control("予想")));
        EXPECT_TRUE(ToolTipOf(window_->Handle(), Control("予想")) == c.tool_tip)
            << Utf8(ToolTipOf(window_->Handle(), Control("予想")));
        EXPECT_TRUE(DescriptionOf(Control("予想")) == c.tool_tip) << Utf8(DescriptionOf(Control("予想")));
        EXPECT_EQ(Utf8(TextOf(window_->Handle())), Utf8(c.title));
        // The command line's line, in the display language (the Japanese run's is Japanese).
        const bool japanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
        EXPECT_TRUE(message.ends_with(japanese ? c.fault_ends : c.fault_ends_english)) << Utf8(message);
        // The box's title speaks the message's language.
        if (!message.empty()) {
            EXPECT_EQ(Utf8(g_message_title), japanese ? "株価ファイルを読めません" : "The price file cannot be read");
        }
        EXPECT_EQ(message.empty(), c.fault_ends.empty());
        // Ctrl+A in a box selects its text and changes nothing: it reset the
        // title while the boxes still held the stock.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        SetFocus(Control("owarine(0)"));
        Press(Control("owarine(0)"), 'A');
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
        EXPECT_EQ(Utf8(TextOf(window_->Handle())), Utf8(c.title));
        DWORD selection_start = 1, selection_end = 0;
        SendMessageW(Control("owarine(0)"), EM_GETSEL, reinterpret_cast<WPARAM>(&selection_start),
                     reinterpret_cast<LPARAM>(&selection_end));
        EXPECT_EQ(selection_start, 0u);
        EXPECT_EQ(selection_end, static_cast<DWORD>(TextOf(Control("owarine(0)")).size()));
        // Typing in a box: the entries are no longer the file's, nor is the record.
        SetWindowTextW(Control("owarine(0)"), L"1");
        EXPECT_EQ(Utf8(TextOf(window_->Handle())), std::string(form1::kCaption));
        if (!c.entries.empty()) {
            EXPECT_EQ(Utf8(ToolTipOf(window_->Handle(), Control("予想"))), std::string(form1::kStaleVerdictDescription));
        }
    }
}

// A file and a folder past 260 characters, as a user's nested folders of
// Japanese names make them, dropped on the window: the file fills the
// entries, the folder lists its stock.
TEST_F(Form1WindowTest, APathOfThreeHundredCharactersOpensWhole) {
    std::wstring folder = TempFolder() + L"長い";
    CreateDirectoryW(folder.c_str(), nullptr);
    while (folder.size() < 300) {
        folder += L"\\証券会社から書き出した株価のファイル";
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    const std::wstring file = folder + L"\\トヨタ自動車（7203）の日足.csv";
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(handle, kOneStock.data(), static_cast<DWORD>(kOneStock.size()), &written, nullptr);
    CloseHandle(handle);
    DropFiles(window_->Handle(), {file});
    PumpUntil([&] { return !TextOf(Control("owarine(0)")).empty(); });
    EXPECT_TRUE(TextOf(Control("owarine(0)")) == L"119") << Utf8(TextOf(Control("owarine(0)")));
    DropFiles(window_->Handle(), {folder, file});
    PumpUntil([&] { return window_->List() && ListView_GetItemCount(window_->List()->List()) == 2; });
    ASSERT_NE(window_->List(), nullptr);
    EXPECT_EQ(ListView_GetItemCount(window_->List()->List()), 2);  // the file, and again as named twice
    EXPECT_EQ(Utf8(ListRow(window_->List()->List(), 0)[3]), "119");
}

// A folder of a user's exports, Japanese names and a broken file among
// them, dropped on the window: a row a stock, the broken file a row with
// its fault, no message box; a header's click sorts by the closes' values.
TEST_F(Form1WindowTest, ADroppedFolderListsEveryStockAndSortsByAHeader) {
    const std::wstring folder = TempFolder() + L"株価 データ";
    CreateDirectoryW(folder.c_str(), nullptr);
    const auto save = [&](const std::wstring& name, const std::string& closes) {
        std::string text = "日付,終値,出来高\n";
        int day = 4;
        for (std::size_t at = 0; at < closes.size(); at = closes.find(' ', at) + 1, ++day) {
            text += "2024-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ',' +
                    closes.substr(at, closes.find(' ', at) - at) + ",1000\n";
            if (closes.find(' ', at) == std::string::npos) break;
        }
        SaveFile(L"株価 データ\\" + name, text);
    };
    save(L"トヨタ（7203）.csv", "10 12 11 13 12 14");
    save(L"ソニー（6758）.csv", "50 52 51 49 50 53");
    save(L"任天堂（7974）.csv", "100 101 99 102 103 101");
    SaveFile(L"株価 データ\\壊れた.csv", "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,x,2\n");
    std::wstring message;
    g_message = &message;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerMessageBox);
    DropFiles(window_->Handle(), {folder});
    PumpUntil([&] { return window_->List() && ListView_GetItemCount(window_->List()->List()) == 4; });
    KillTimer(nullptr, timer);
    g_message = nullptr;
    ASSERT_NE(window_->List(), nullptr);
    const HWND list = window_->List()->List();
    ASSERT_EQ(ListView_GetItemCount(list), 4);
    EXPECT_TRUE(message.empty()) << Utf8(message);
    EXPECT_EQ(Utf8(ListRow(list, 3)[9]), "壊れた.csv");
    // The fault apart: short where the verdicts stand, its reason where 見立て does.
    EXPECT_EQ(Utf8(ListRow(list, 3)[4]), "読めないファイル");
    EXPECT_EQ(Utf8(ListRow(list, 3)[static_cast<std::size_t>(backtest::ListColumn::kConclusion)]).rfind("3: ", 0), 0u);
    const auto closes = [&] {
        std::string shown;
        for (int item = 0; item < 4; ++item) shown += Utf8(ListRow(list, item)[3]) + ' ';
        return shown;
    };
    EXPECT_EQ(closes(), "53 14 101  ");  // ソ, ト, 任, 壊: the folder's files in name order
    // Every stock is judged with the others once all are read, and the
    // status line says that the labels allow for their number.
    const HWND status = FindWindowExW(window_->List()->Handle(), nullptr, L"STATIC", nullptr);
    PumpUntil([&] { return TextOf(status).find(L"読み込み中") == std::wstring::npos; });
    EXPECT_NE(TextOf(status).find(L"銘柄の数"), std::wstring::npos) << Utf8(TextOf(status));
    EXPECT_EQ(TextOf(status).rfind(L"3銘柄（4ファイル）・読めないファイル1", 0), 0u) << Utf8(TextOf(status));
    EXPECT_EQ(Utf8(ListRow(list, 0)[static_cast<std::size_t>(backtest::ListColumn::kConclusion)]), "まだ言えない");
    // Every header has a tool tip; 的中率 and この予想の的中 say in theirs how they sort.
    const HWND tips = window_->List()->HeaderTips();
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), static_cast<LRESULT>(backtest::kListColumnCount));
    for (const auto column : {backtest::ListColumn::kVerdictHits, backtest::ListColumn::kHitRatio}) {
        wchar_t text[256] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = ListView_GetHeader(list);
        tool.uId = static_cast<UINT_PTR>(column);
        tool.lpszText = text;
        SendMessageW(tips, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
        EXPECT_NE(std::wstring(text).find(L"95%の幅の下の端"), std::wstring::npos) << Utf8(text);
    }
    NMLISTVIEW click{};
    click.hdr = {list, 100, static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iSubItem = static_cast<int>(backtest::ListColumn::kClose);
    SendMessageW(window_->List()->Handle(), WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(closes(), "14 53 101  ");  // as figures, the broken file last
    SendMessageW(window_->List()->Handle(), WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(closes(), "101 53 14  ");  // the broken file last both ways
    // From the keyboard: Ctrl+4 sorts by the fourth column, and again the other way.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(list, WM_KEYDOWN, '4', 1);
    EXPECT_EQ(closes(), "14 53 101  ");
    SendMessageW(list, WM_KEYDOWN, '4', 1);
    EXPECT_EQ(closes(), "101 53 14  ");
    // Ctrl+C copied nothing: Ctrl+A and Ctrl+C copy every row as --list
    // prints them, CRLF between, and the list saves as CSV for Excel.
    SendMessageW(list, WM_KEYDOWN, 'A', 1);
    SendMessageW(list, WM_KEYDOWN, 'C', 1);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    ASSERT_TRUE(OpenClipboard(nullptr));
    const HANDLE copied = GetClipboardData(CF_UNICODETEXT);
    const std::wstring text = copied != nullptr ? static_cast<const wchar_t*>(GlobalLock(copied)) : L"";
    if (copied != nullptr) GlobalUnlock(copied);
    CloseClipboard();
    EXPECT_EQ(text.rfind(Utf16(backtest::ListHeaderLine()) + L"\r\n", 0), 0u) << Utf8(text);
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 5) << Utf8(text);
    EXPECT_NE(text.find(folder + L"\\任天堂（7974）.csv\r\n"), std::wstring::npos) << Utf8(text);
    const std::wstring saved = TempFolder() + L"一覧.csv";
    ASSERT_TRUE(window_->List()->SaveTo(saved));
    std::string csv;
    if (std::FILE* file = _wfopen(saved.c_str(), L"rb")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) csv.append(chunk, n);
        std::fclose(file);
    }
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF" + std::string(backtest::kListColumns[0].name) + ",", 0), 0u);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
    // F5 in the list reads the folder again: the next day's export comes in.
    save(L"任天堂２（7975）.csv", "10 11 12 13 14 15");
    Press(list, VK_F5);
    PumpUntil([&] { return ListView_GetItemCount(window_->List()->List()) == 5; });
    EXPECT_EQ(ListView_GetItemCount(window_->List()->List()), 5);
    // And by itself, within 2 s of a file added or removed.
    save(L"任天堂３（7976）.csv", "10 11 12 13 14 16");
    const DWORD added = GetTickCount();
    PumpUntil([&] { return ListView_GetItemCount(window_->List()->List()) == 6; });
    EXPECT_EQ(ListView_GetItemCount(window_->List()->List()), 6);
    EXPECT_LT(GetTickCount() - added, 2000u);
    ASSERT_TRUE(DeleteFileW((folder + L"\\任天堂２（7975）.csv").c_str()));
    PumpUntil([&] {
        return ListView_GetItemCount(window_->List()->List()) == 5 &&
               TextOf(status).find(L"読み込み中") == std::wstring::npos;
    });
    EXPECT_EQ(ListView_GetItemCount(window_->List()->List()), 5);
    // The boxes filled from a row kept yesterday's figures after its file
    // changed: they are filled again, until the user types in one.
    const HWND shown = window_->List()->List();
    for (int item = 0; item < ListView_GetItemCount(shown); ++item) {
        if (ListRow(shown, item)[9] == L"ソニー（6758）.csv") {
            ListView_SetItemState(shown, item, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        }
    }
    Press(shown, VK_RETURN);
    const HWND today = Control("owarine(0)");
    EXPECT_TRUE(TextOf(today) == L"53") << Utf8(TextOf(today));
    save(L"ソニー（6758）.csv", "50 52 51 49 50 53 57");
    PumpUntil([&] { return TextOf(today) == L"57"; });
    EXPECT_TRUE(TextOf(today) == L"57") << Utf8(TextOf(today));
    SetWindowTextW(today, L"60");
    save(L"ソニー（6758）.csv", "50 52 51 49 50 53 57 58");
    const auto sony_close = [&] {
        for (int item = 0; item < ListView_GetItemCount(shown); ++item) {
            if (ListRow(shown, item)[9] == L"ソニー（6758）.csv") return ListRow(shown, item)[3];
        }
        return std::wstring();
    };
    PumpUntil([&] { return sony_close() == L"58" && TextOf(status).find(L"読み込み中") == std::wstring::npos; });
    EXPECT_TRUE(sony_close() == L"58") << Utf8(sony_close());
    EXPECT_TRUE(TextOf(today) == L"60") << Utf8(TextOf(today));
}

// At its opening size the list cut 見立て and hid ファイル, and its widths
// changed from one opening to the next: every column is as wide as its
// contents, ファイル takes the rest, a long name cut in the middle (its
// start and its end kept) with the whole path in the row's tip, and the same
// folder opens with the same widths.
TEST_F(Form1WindowTest, EveryFigureIsWholeAndALongFileNameCutInTheMiddle) {
    const std::wstring folder = TempFolder() + L"株価 長い名前";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::string days = "日付,終値,出来高\n2024-01-04,10,1000\n2024-01-05,12,1000\n2024-01-09,11,1000\n"
                             "2024-01-10,13,1000\n2024-01-11,12,1000\n";
    const std::wstring long_name = L"ダウンロード" + std::wstring(40, L'株') + L"日足.csv";
    SaveFile(L"株価 長い名前\\" + long_name, "\"7201 日産\"\n" + days);
    SaveFile(L"株価 長い名前\\トヨタ（7203）.csv", days);
    const auto open = [&] {
        DropFiles(window_->Handle(), {folder});
        PumpUntil([&] { return window_->List() && ListView_GetItemCount(window_->List()->List()) == 2; });
        const HWND status = FindWindowExW(window_->List()->Handle(), nullptr, L"STATIC", nullptr);
        PumpUntil([&] { return TextOf(status).find(L"読み込み中") == std::wstring::npos; });
    };
    open();
    const HWND list = window_->List()->List();
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    const int file = static_cast<int>(backtest::kListColumns.size()) - 1;
    const auto widths = [&] {
        std::vector<int> sizes;
        for (int column = 0; column <= file; ++column) sizes.push_back(ListView_GetColumnWidth(list, column));
        return sizes;
    };
    for (int item = 0; item < 2; ++item) {
        const std::vector<std::wstring> cells = ListRow(list, item);
        for (int column = 0; column < file; ++column) {
            EXPECT_GE(ListView_GetColumnWidth(list, column), ListView_GetStringWidth(list, cells[static_cast<std::size_t>(column)].c_str()))
                << column << " " << Utf8(cells[static_cast<std::size_t>(column)]);
        }
    }
    const int nissan = Utf8(ListRow(list, 0)[0]) == "7201" ? 0 : 1;
    const std::wstring shown = ListRow(list, nissan)[static_cast<std::size_t>(file)];
    EXPECT_TRUE(shown.size() < long_name.size() && shown.starts_with(L"ダウンロード株") && shown.ends_with(L"株日足.csv") &&
                shown.find(L'\u2026') != std::wstring::npos)
        << Utf8(shown);
    wchar_t text[1024] = {};
    NMLVGETINFOTIPW tip{};
    tip.hdr = {list, 100, static_cast<UINT>(LVN_GETINFOTIPW)};
    tip.pszText = text;
    tip.cchTextMax = 1024;
    tip.iItem = nissan;
    SendMessageW(window_->List()->Handle(), WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&tip));
    EXPECT_TRUE(std::wstring(text) == folder + L"\\" + long_name) << Utf8(text);
    const std::vector<int> first = widths();
    open();
    EXPECT_EQ(widths(), first);
}

TEST_F(Form1WindowTest, LinkHasTheHandCursorAndItsToolTip) {
    const HWND link = Control("Label3");
    SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    const HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_POINTING_HAND));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(GetCursor(), hand);

    EXPECT_TRUE(ToolTipOf(window_->Handle(), link) == Utf16(form1::kLinkToolTip));
}

TEST_F(Form1WindowTest, LoadShowsTheAdvertisementInThePanel) {
    Open(/*with_panel=*/true);
    EXPECT_EQ(shown_, std::vector<std::wstring>{kRoot + L"koukoku.html"});
    // The window without a panel works as before: the other tests.
}

// The entries had no name for a screen reader: the design table's names
// reached the Qt window only. Read as a screen reader reads them, through
// MSAA, each control has its name, and its role.
TEST_F(Form1WindowTest, ScreenReadersHearEachControlsName) {
    struct NameCase {
        const char* control;
        std::wstring name;
        LONG role;
    };
    const NameCase cases[] = {
        {"owarine(0)", L"今日の終値", ROLE_SYSTEM_TEXT},   {"dekidaka(0)", L"今日の出来高", ROLE_SYSTEM_TEXT},
        {"owarine(1)", L"昨日の終値", ROLE_SYSTEM_TEXT},   {"dekidaka(1)", L"昨日の出来高", ROLE_SYSTEM_TEXT},
        {"owarine(2)", L"一昨日の終値", ROLE_SYSTEM_TEXT}, {"dekidaka(2)", L"一昨日の出来高", ROLE_SYSTEM_TEXT},
        {"yosoku", L"予測", 0},  // Wine gives a button the role of a plain client area
        {"Label3", kRoot, 0},
    };
    for (const auto& [control, name, role] : cases) {
        SCOPED_TRACE(control);
        IAccessible* accessible = nullptr;
        ASSERT_EQ(AccessibleObjectFromWindow(window_->Control(control), OBJID_CLIENT, __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&accessible)),
                  S_OK);
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR heard = nullptr;
        EXPECT_EQ(accessible->get_accName(self, &heard), S_OK);
        EXPECT_EQ(std::wstring(heard != nullptr ? heard : L""), name);
        SysFreeString(heard);
        VARIANT heard_role{};
        EXPECT_EQ(accessible->get_accRole(self, &heard_role), S_OK);
        if (role != 0) {
            EXPECT_EQ(heard_role.vt == VT_I4 ? heard_role.lVal : -1, role);
        }
        accessible->Release();
    }
}

// A frame of the page, standing in for the control's IWebBrowser2 objects.
struct StandInFrame final : IDispatch {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown || iid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

// The panel handed every NewWindow3 address to the shell, whatever its
// scheme and whether or not the user had clicked; the Linux panel opens
// only http and https, and only on a click. Both now follow one rule.
TEST(BrowserEvents, OpenOnlyWebAddressesTheUserClickedFor) {
    struct NewWindowCase {
        const wchar_t* address;
        LONG flags;
        bool opened;
    };
    const NewWindowCase new_windows[] = {
        {L"http://example.com/", 0x2, true},    {L"HTTPS://example.com/a", 0x2 | 0x4, true},
        {L"http://example.com/", 0x0, false},   {L"https://example.com/", 0x4, false},
        {L"file:///C:/Windows/", 0x2, false},   {L"javascript:alert(1)", 0x2, false},
        {L"ms-settings:privacy", 0x2, false},   {L"mailto:a@example.com", 0x2, false},
        {L"\\\\server\\share", 0x2, false}, {L"", 0x2, false},
    };
    std::vector<std::wstring> opened;
    BrowserEvents events([&opened](const std::wstring& address) { opened.push_back(address); });
    StandInFrame top, inner;
    events.SetTopFrame(&top);
    for (const auto& [address, flags, expected] : new_windows) {
        SCOPED_TRACE(Utf8(address));
        opened.clear();
        BSTR url = SysAllocString(address);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        IDispatch* new_frame = nullptr;
        VARIANT arguments[5] = {};  // last first: bstrUrl, bstrUrlContext, dwFlags, Cancel, ppDisp
        arguments[0].vt = VT_BSTR;
        arguments[0].bstrVal = url;
        arguments[1].vt = VT_BSTR;
        arguments[2].vt = VT_I4;
        arguments[2].lVal = flags;
        arguments[3].vt = VT_BOOL | VT_BYREF;
        arguments[3].pboolVal = &cancel;
        arguments[4].vt = VT_DISPATCH | VT_BYREF;
        arguments[4].ppdispVal = &new_frame;
        DISPPARAMS params{arguments, nullptr, 5, 0};
        events.Invoke(DISPID_NEWWINDOW3, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        EXPECT_EQ(cancel, VARIANT_TRUE);  // never a window of the control's own
        EXPECT_EQ(opened, expected ? std::vector<std::wstring>{address} : std::vector<std::wstring>{});
        SysFreeString(url);
    }

    struct NavigationCase {
        const wchar_t* address;
        IDispatch* frame;
        bool cancelled;
    };
    const NavigationCase navigations[] = {
        {L"http://127.0.0.1:9/koukoku.html", &top, false}, {L"https://example.com/", &top, false},
        {L"file:///C:/Windows/win.ini", &top, true},       {L"javascript:alert(1)", &top, true},
        {L"about:blank", &inner, false},                   {L"file:///C:/x.html", &inner, false},
    };
    for (const auto& [address, frame, expected] : navigations) {
        SCOPED_TRACE(Utf8(address));
        VARIANT url{};
        url.vt = VT_BSTR;
        url.bstrVal = SysAllocString(address);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        VARIANT arguments[7] = {};  // last first: Cancel, Headers, PostData, TargetFrameName, Flags, URL, pDisp
        arguments[0].vt = VT_BOOL | VT_BYREF;
        arguments[0].pboolVal = &cancel;
        arguments[5].vt = VT_VARIANT | VT_BYREF;
        arguments[5].pvarVal = &url;
        arguments[6].vt = VT_DISPATCH;
        arguments[6].pdispVal = frame;
        DISPPARAMS params{arguments, nullptr, 7, 0};
        events.Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        EXPECT_EQ(cancel == VARIANT_TRUE, expected);
        VariantClear(&url);
    }
    EXPECT_TRUE(opened.empty());
}

}  // namespace

// The program itself, started as a user starts it: the built program, or the
// one YOTSUBANE_PROGRAM names (as the installer's test and the screenshot
// script do).
// What the program remembered from one test (what it opened, where its
// windows stood) is forgotten before the next: each starts as at first.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kRememberedKey);
        Start(Arguments());
    }

    void Start(const std::wstring& arguments) {
        wchar_t named[MAX_PATH] = {};
        const bool is_named = GetEnvironmentVariableW(L"YOTSUBANE_PROGRAM", named, MAX_PATH) > 0;
        std::wstring command = L"\"" + (is_named ? std::wstring(named) : Utf16(YOTSUBANE_PROGRAM)) + L"\"" + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process_));
        // Found once it is shown, with every control made.
        for (int i = 0; i < 300 && !(window_ != nullptr && IsWindowVisible(window_)); ++i) {
            Sleep(100);
            window_ = FindWindowW(L"Yotsubane.Form1", nullptr);
        }
        ASSERT_NE(window_, nullptr);
        ASSERT_NE(Control("yosoku"), nullptr);
    }

    void TearDown() override {
        if (process_.hProcess == nullptr) return;
        if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        process_ = {};
        window_ = nullptr;
    }

    // What follows the program's name on its command line.
    virtual std::wstring Arguments() const { return L""; }

    HWND Control(std::string_view name) const {
        for (std::size_t i = 0; i < form1::kControls.size(); ++i) {
            if (form1::kControls[i].name == name) {
                return GetDlgItem(window_, Form1Window::kFirstId + static_cast<int>(i));
            }
        }
        return nullptr;
    }

    // The program's list window, once it shows; none after 10 s.
    static HWND ListWindow() {
        HWND list_window = nullptr;
        for (int i = 0; i < 100 && list_window == nullptr; ++i, Sleep(100)) {
            list_window = FindWindowW(L"Yotsubane.StockList", nullptr);
        }
        return list_window;
    }
    // Its rows, once there are `rows` or 10 s have gone.
    static int RowsOf(HWND list_window, int rows) {
        const HWND list = FindWindowExW(list_window, nullptr, WC_LISTVIEWW, nullptr);
        for (int i = 0; i < 100 && ListView_GetItemCount(list) < rows; ++i) Sleep(100);
        return ListView_GetItemCount(list);
    }

    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// After a restart the window was empty and at the screen's corner: a start
// without arguments opens what was last opened, the window where it was
// left, and a remembered file since gone is a row of the list, not a box.
TEST_F(Program, AStartWithoutArgumentsOpensWhatWasOpenedWhereItWasLeft) {
    const std::wstring file = SaveFile(L"株価 覚える.csv", kOneStock);
    TearDown();
    Start(L" \"" + file + L"\"");
    const auto filled = [this] {
        for (int i = 0; i < 100 && TextOf(Control("owarine(0)")).empty(); ++i) Sleep(100);
        return TextOf(Control("owarine(0)"));
    };
    EXPECT_TRUE(filled() == L"119");
    SetWindowPos(window_, nullptr, 137, 91, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    TearDown();
    Start(L"");
    EXPECT_TRUE(filled() == L"119");
    RECT frame{};
    GetWindowRect(window_, &frame);
    EXPECT_EQ(frame.left, 137);
    EXPECT_EQ(frame.top, 91);
    TearDown();
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    Start(L"");
    const HWND list_window = ListWindow();
    ASSERT_NE(list_window, nullptr);
    EXPECT_EQ(RowsOf(list_window, 1), 1);
    EXPECT_EQ(FindWindowW(L"#32770", nullptr), nullptr);  // no message box
    EXPECT_TRUE(TextOf(Control("owarine(0)")).empty());
}

// "Open with" and a file dropped on the program's icon start it with the file.
class ProgramGivenAPriceFile : public Program {
protected:
    std::wstring Arguments() const override { return L" \"" + SaveFile(L"株価 起動.csv", kOneStock) + L"\""; }
};

TEST_F(ProgramGivenAPriceFile, OpensItAtStart) {
    const char* boxes[] = {"owarine(0)", "dekidaka(0)", "owarine(1)", "dekidaka(1)", "owarine(2)", "dekidaka(2)"};
    const wchar_t* entries[] = {L"119", L"2900", L"121", L"2700", L"118", L"2600"};
    for (int i = 0; i < 100 && TextOf(Control("owarine(0)")).empty(); ++i) Sleep(100);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(TextOf(Control(boxes[i])) == entries[i]) << boxes[i];
    EXPECT_TRUE(TextOf(Control("予想")) == L"明日は大きな変化はないでしょう");
}

// Neither window showed the stock it held: its picture took a command and a
// browser. Enter on a row draws it under the list, each mark in its ink
// where the picture's model puts it; another row redraws it; a split stock
// is drawn on its later scale with the split marked.
TEST_F(Form1WindowTest, TheChosenStockIsDrawnUnderTheListAndAnotherRowRedrawsIt) {
    const std::wstring folder = TempFolder() + L"株価 図";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::string wandering = "日付,終値,出来高\n", split = wandering;
    double close = 1000;
    for (int day = 0; day < 120; ++day) {
        close *= 1 + 0.02 * std::sin(day * 1.7) + 0.01 * std::cos(day * 0.31);
        char row[64];
        std::snprintf(row, sizeof row, "2024-%02d-%02d,%.0f,%d\n", 1 + day / 28, 1 + day % 28, close, 1000 + day * 7919 % 500);
        wandering += row;
        if (day >= 60) continue;
        std::snprintf(row, sizeof row, "2024-%02d-%02d,%d,%d\n", 1 + day / 28, 1 + day % 28,
                      (day >= 30 ? 200 : 1000) + day % 3, day >= 30 ? 5000 + day : 1000 + day);
        split += row;
    }
    SaveFile(L"株価 図\\ソニー（6758）.csv", wandering);
    SaveFile(L"株価 図\\分割（9999）.csv", split);
    DropFiles(window_->Handle(), {folder});
    PumpUntil([&] { return window_->List() && ListView_GetItemCount(window_->List()->List()) == 2; });
    ASSERT_NE(window_->List(), nullptr);
    const StockPicturePane& pane = window_->List()->Picture();
    ASSERT_NE(pane.Handle(), nullptr);
    EXPECT_TRUE(DescriptionOf(pane.Handle()) == Utf16(kPictureNone)) << Utf8(DescriptionOf(pane.Handle()));
    {
        // A graphic to a screen reader, named.
        IAccessible* heard = nullptr;
        ASSERT_EQ(AccessibleObjectFromWindow(pane.Handle(), OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&heard)), S_OK);
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        VARIANT role{};
        heard->get_accRole(self, &role);
        EXPECT_EQ(role.lVal, ROLE_SYSTEM_GRAPHIC);
        BSTR name = nullptr;
        heard->get_accName(self, &name);
        EXPECT_TRUE(name != nullptr && std::wstring(name) == Utf16(kPictureName));
        SysFreeString(name);
        heard->Release();
    }
    RECT table, picture;
    GetWindowRect(window_->List()->List(), &table);
    GetWindowRect(pane.Handle(), &picture);
    EXPECT_GE(picture.top, table.bottom);  // under the table
    {
        // The bar between them drags: the table grows, the picture gives way.
        const HWND frame = window_->List()->Handle();
        POINT bar{(table.left + table.right) / 2, (table.bottom + picture.top) / 2};
        ScreenToClient(frame, &bar);
        SendMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar.x, bar.y));
        SendMessageW(frame, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(bar.x, bar.y + 40));
        SendMessageW(frame, WM_LBUTTONUP, 0, MAKELPARAM(bar.x, bar.y + 40));
        RECT taller, lower;
        GetWindowRect(window_->List()->List(), &taller);
        GetWindowRect(pane.Handle(), &lower);
        EXPECT_NEAR(taller.bottom - table.bottom, 40, 2);
        EXPECT_NEAR(lower.top - picture.top, 40, 2);
        EXPECT_EQ(lower.bottom, picture.bottom);
    }

    const HWND list = window_->List()->List();
    const auto choose = [&](const wchar_t* file) {
        for (int item = 0; item < ListView_GetItemCount(list); ++item) {
            const bool it = ListRow(list, item)[9] == file;
            ListView_SetItemState(list, item, it ? LVIS_FOCUSED | LVIS_SELECTED : 0, LVIS_FOCUSED | LVIS_SELECTED);
        }
        Press(list, VK_RETURN);
        PumpUntil([&] { return pane.Model() != nullptr; });
    };
    choose(L"ソニー（6758）.csv");
    ASSERT_NE(pane.Model(), nullptr);
    const backtest::ChartModel sony = *pane.Model();  // the pane's goes with the next stock
    EXPECT_TRUE(DescriptionOf(pane.Handle()) == Utf16(sony.description)) << Utf8(DescriptionOf(pane.Handle()));
    EXPECT_EQ(sony.description.rfind("ソニー（6758）の2024-01-01から", 0), 0u) << sony.description;
    // Tab goes to the picture, where a screen reader says what it shows, and back.
    Press(list, VK_TAB);
    EXPECT_EQ(GetFocus(), pane.Handle());
    Press(pane.Handle(), VK_TAB);
    EXPECT_EQ(GetFocus(), list);

    // What the screen shows: each mark that nothing drawn later lies on, in
    // its ink, where the model puts it.
    SetForegroundWindow(window_->List()->Handle());
    RedrawWindow(pane.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    RECT client;
    GetClientRect(pane.Handle(), &client);
    POINT origin{0, 0};
    ClientToScreen(pane.Handle(), &origin);
    const std::vector<std::uint32_t> shown =
        ScreenPixels({origin.x, origin.y, origin.x + client.right, origin.y + client.bottom});
    struct Drawn {
        backtest::ChartPoint at;
        backtest::Ink ink;
    };
    std::vector<Drawn> marks;
    for (const backtest::ChartPiece& piece : sony.pieces) {
        if (const auto* dot = std::get_if<backtest::ChartDot>(&piece); dot && dot->kind == "hit") marks.push_back({dot->centre, dot->ink});
        if (const auto* cross = std::get_if<backtest::ChartCross>(&piece); cross && cross->kind == "miss") {
            marks.push_back({cross->centre, cross->ink});
        }
    }
    int hits = 0, misses = 0, checked = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        (marks[i].ink == backtest::Ink::kHit ? hits : misses) += 1;
        const bool covered = std::any_of(marks.begin() + static_cast<std::ptrdiff_t>(i) + 1, marks.end(), [&](const Drawn& later) {
            return std::hypot(later.at.x - marks[i].at.x, later.at.y - marks[i].at.y) < 8;
        });
        if (covered) continue;
        const POINT at = pane.PlaceOf(marks[i].at.x, marks[i].at.y);
        const backtest::Rgb want = backtest::ColourOf(marks[i].ink);
        const std::uint32_t pixel = shown[static_cast<std::size_t>(at.y) * static_cast<std::size_t>(client.right) +
                                          static_cast<std::size_t>(at.x)];
        EXPECT_EQ(pixel, static_cast<std::uint32_t>(want.red << 16 | want.green << 8 | want.blue)) << i;
        ++checked;
    }
    EXPECT_GT(hits, 10);
    EXPECT_GT(misses, 10);
    EXPECT_GT(checked, 10);
    EXPECT_NE(sony.description.find("当たった予想" + std::to_string(hits) + "日、外れた予想" + std::to_string(misses) + "日。"),
              std::string::npos)
        << sony.description;
    SaveBitmap(shown, client.right, client.bottom, L"YOTSUBANE_PICTURE_SCREENSHOT");

    choose(L"分割（9999）.csv");
    ASSERT_NE(pane.Model(), nullptr);
    EXPECT_EQ(pane.Model()->description.rfind("分割（9999）の", 0), 0u) << pane.Model()->description;
    EXPECT_TRUE(std::any_of(pane.Model()->pieces.begin(), pane.Model()->pieces.end(), [](const backtest::ChartPiece& piece) {
        const auto* line = std::get_if<backtest::ChartLine>(&piece);
        return line != nullptr && line->kind == "split";
    }));

    // In high contrast the system's colours stand in: paper as a window's,
    // hits as the selection.
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 900, 690);
    const HGDIOBJ before = SelectObject(memory, bitmap);
    PaintChartGdi(memory, sony, {0, 0, 900, 690}, true, nullptr);
    EXPECT_EQ(GetPixel(memory, 2, 2), GetSysColor(COLOR_WINDOW));
    const auto isolated = std::find_if(marks.begin(), marks.end(), [&](const Drawn& mark) {
        return mark.ink == backtest::Ink::kHit && std::none_of(marks.begin(), marks.end(), [&](const Drawn& other) {
                   return &other != &mark && std::hypot(other.at.x - mark.at.x, other.at.y - mark.at.y) < 8;
               });
    });
    ASSERT_NE(isolated, marks.end());
    EXPECT_EQ(GetPixel(memory, static_cast<int>(std::lround(isolated->at.x)), static_cast<int>(std::lround(isolated->at.y))),
              GetSysColor(COLOR_HIGHLIGHT));
    SelectObject(memory, before);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// A folder of exports given to the program lists its stocks in a window of
// its own beside the main one, and Enter on a row draws that stock under
// the list: the picture of the README when YOTSUBANE_LIST_SCREENSHOT names
// a file.
class ProgramGivenAFolder : public Program {
protected:
    std::wstring Arguments() const override {
        const std::wstring folder = TempFolder() + L"株価 一覧";
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::pair<const char*, double> stocks[] = {
            {"ソニーグループ（6758）", 3100}, {"トヨタ自動車（7203）", 2600}, {"任天堂（7974）", 8600}, {"三菱UFJ（8306）", 1700}};
        std::uint32_t seed = 7203;
        for (auto [name, close] : stocks) {
            // Two years of weekdays, each close a step of a random walk.
            std::string text = "日付,終値,出来高\n";
            for (int day = 0, weekday = 2; day < 500; ++weekday) {
                if (weekday % 7 >= 5) continue;
                seed = seed * 1664525 + 1013904223;
                close *= 1 + (static_cast<double>(seed >> 8 & 0xFFFF) / 0xFFFF - 0.49) * 0.05;
                char row[64];
                const int month = 1 + weekday / 28 % 12, year = 2023 + weekday / 336;
                std::snprintf(row, sizeof row, "%d-%02d-%02d,%.0f,%u\n", year, month, 1 + weekday % 28, close,
                              800000 + (seed >> 12) % 800000);
                text += row;
                ++day;
            }
            SaveFile(L"株価 一覧\\" + Utf16(name) + L".csv", text);
        }
        return L" \"" + folder + L"\"";
    }
};

TEST_F(ProgramGivenAFolder, ListsItsStocksBesideTheWindowAndDrawsTheChosenOne) {
    const HWND list_window = ListWindow();
    ASSERT_NE(list_window, nullptr);
    EXPECT_EQ(RowsOf(list_window, 4), 4);
    SetForegroundWindow(list_window);
    const HWND list = FindWindowExW(list_window, nullptr, WC_LISTVIEWW, nullptr);
    PostMessageW(list, WM_KEYDOWN, VK_HOME, 0);
    PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    const HWND pane = FindWindowExW(list_window, nullptr, L"Yotsubane.StockPicture", nullptr);
    ASSERT_NE(pane, nullptr);
    // On screen, in the hit and the miss ink, within 10 s.
    const auto inked = [&](backtest::Ink ink) {
        RECT shown;
        GetWindowRect(pane, &shown);
        const backtest::Rgb rgb = backtest::ColourOf(ink);
        const std::vector<std::uint32_t> pixels = ScreenPixels(shown);
        return std::count(pixels.begin(), pixels.end(), static_cast<std::uint32_t>(rgb.red << 16 | rgb.green << 8 | rgb.blue));
    };
    for (int i = 0; i < 100 && (inked(backtest::Ink::kHit) < 50 || inked(backtest::Ink::kMiss) < 50); ++i) Sleep(100);
    EXPECT_GE(inked(backtest::Ink::kHit), 50);
    EXPECT_GE(inked(backtest::Ink::kMiss), 50);
    Sleep(1000);
    RECT area;
    GetWindowRect(list_window, &area);
    SaveBitmap(ScreenPixels(area), area.right - area.left, area.bottom - area.top, L"YOTSUBANE_LIST_SCREENSHOT");
}

// A pipe nobody writes to, as a FIFO is on Unix: reading it froze the
// window for good, and a close was lost.
class ProgramGivenAPipe : public Program {
protected:
    void SetUp() override {
        pipe_ = CreateNamedPipeW(kPipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        ASSERT_NE(pipe_, INVALID_HANDLE_VALUE);
        Program::SetUp();
    }
    void TearDown() override {
        Program::TearDown();
        CloseHandle(pipe_);
    }
    std::wstring Arguments() const override { return std::wstring(L" ") + kPipe; }
    static constexpr const wchar_t* kPipe = L"\\\\.\\pipe\\yotsubane_nobody_writes";
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

// The window answers while a pipe nobody writes to is read, and a close
// ends the process. (Under Wine a process ends some 2 s after its close, and
// some 2 s more with a thread waiting on a pipe; Windows ends it at once.)
TEST_F(ProgramGivenAPipe, TheWindowAnswersAndACloseEndsIt) {
    Sleep(500);  // the reading has begun, and waits
    for (int poke = 0; poke < 5; ++poke) {
        DWORD_PTR answer = 0;
        const ULONGLONG start = GetTickCount64();
        EXPECT_NE(SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer), 0);
        EXPECT_LT(GetTickCount64() - start, 100U);
    }
    PostMessageW(window_, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process_.hProcess, 10000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(process_.hProcess, &status);
    EXPECT_EQ(status, 0U);
}

TEST_F(Program, ClosingTheWindowEndsTheProcess) {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process_.hProcess, 10000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(process_.hProcess, &status);
    EXPECT_EQ(status, 0U);
}

// The client area as the X display shows it, after a forecast on a worked
// example: the picture of the README when YOTSUBANE_SCREENSHOT names a file.
TEST_F(Program, ScreenshotShowsTheNavyWindow) {
    const wchar_t* texts[] = {L"90円", L"800", L"100", L"1,000", L"95", L"1200"};
    const char* boxes[] = {"owarine(0)", "dekidaka(0)", "owarine(1)", "dekidaka(1)", "owarine(2)", "dekidaka(2)"};
    for (std::size_t i = 0; i < 6; ++i) {
        SendMessageW(Control(boxes[i]), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(texts[i]));
    }
    SendMessageW(Control("yosoku"), BM_CLICK, 0, 0);
    EXPECT_EQ(TextOf(Control("owarine(0)")), L"90");
    SetForegroundWindow(window_);
    Sleep(1000);

    RECT client;
    GetClientRect(window_, &client);
    MapWindowPoints(window_, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    const int width = client.right - client.left, height = client.bottom - client.top;
    const std::vector<std::uint32_t> picture = ScreenPixels(client);
    // The client area's corners: navy, 0x000040 as RGB.
    const auto at = [&](int x, int y) { return picture[static_cast<std::size_t>(y) * width + x]; };
    EXPECT_EQ(at(0, 0), 0x000040U);
    EXPECT_EQ(at(width - 1, height - 1), 0x000040U);
    SaveBitmap(picture, width, height);
}

// The verdict was painted by the line's static control alone: drawn centred
// in the prompt's width, then cut to its own, it read 「明日は下げる確率が高い」
// until something else repainted the window. Seen as the user sees it, the
// verdict's ink now runs from the line's left edge to its right one.
TEST_F(Program, TheVerdictIsPaintedWholeAtOnce) {
    const wchar_t* texts[] = {L"120", L"3000", L"110", L"2000", L"100", L"1000"};
    const char* boxes[] = {"owarine(0)", "dekidaka(0)", "owarine(1)", "dekidaka(1)", "owarine(2)", "dekidaka(2)"};
    for (std::size_t i = 0; i < 6; ++i) {
        SendMessageW(Control(boxes[i]), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(texts[i]));
    }
    SetForegroundWindow(window_);
    Sleep(500);
    SendMessageW(Control("yosoku"), BM_CLICK, 0, 0);
    ASSERT_EQ(TextOf(Control("予想")), L"明日は下げる確率が高いでしょう");
    Sleep(1000);

    RECT line;
    GetWindowRect(Control("予想"), &line);
    const int width = line.right - line.left, height = line.bottom - line.top;
    const std::vector<std::uint32_t> picture = ScreenPixels(line);
    int first = width, last = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (picture[static_cast<std::size_t>(y) * width + x] == 0x000040U) continue;  // navy: no ink
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    EXPECT_LE(first, 4) << "the verdict's ink starts " << first << " pixels into a line " << width << " wide";
    EXPECT_GE(last, width - 5) << "the verdict's ink ends " << (width - 1 - last) << " pixels before the line's end";
}
