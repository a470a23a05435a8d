#pragma once

// The one window on Windows: the design of form1_design.h realised with
// native controls, laid out in pixels at the window's DPI and again when it
// changes. A click on 予測 goes to OnForecastClick; the link asks the shell
// to open the home page; the panel shows the advertisement page.

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_window/form1_design.h"
#include "main_window/list_loading.h"
#include "main_window_win32/folder_watch.h"
#include "main_window_win32/panel.h"
#include "main_window_win32/stock_list_window.h"

struct Form1Services {
    // Hands an address to the default browser; the program uses ShellExecuteW.
    std::function<void(HWND owner, const std::wstring& address)> open;
    PanelFactory panel;
};

class Form1Window {
public:
    // Each control's id: this plus its index in form1::kControls, clear of
    // IDOK and IDCANCEL, which Enter and Escape send.
    static constexpr int kFirstId = 100;

    Form1Window(std::wstring site_root, Form1Services services);
    ~Form1Window();
    Form1Window(const Form1Window&) = delete;
    Form1Window& operator=(const Form1Window&) = delete;

    // Creates the window and its controls, raises Load, and shows it.
    HWND Create(HINSTANCE instance, int show);

    // For every message of the loop: Enter on a focused button presses it,
    // Ctrl+O opens price files, then the dialog manager's keyboard
    // navigation. True when handled.
    bool PreTranslateMessage(MSG& message);

    // Reads price files as yotsubane-forecast --list does, on a thread of
    // its own. One file of one stock goes straight into the window: the
    // entries get its last three trading days, the forecast runs as a press
    // of 予測 would, the verdict's tool tip adds the record on that file and
    // the title names it. Several files, a folder or a file of several
    // stocks open the list, whose chosen row does the same. A lone file that
    // cannot be read shows its one-line fault in a message box, and the
    // window stays as it was. The program's arguments, files dropped on the
    // window and Ctrl+O come here.
    void OpenPriceFiles(const std::vector<std::wstring>& paths);
    // The program's start: the window goes where it last stood and opens
    // `paths`, or with none what was last opened, where a file since gone
    // is a row of the list that says so rather than a box. From here on
    // what is opened and where the windows stand are remembered; a window
    // made without it (a test's) remembers nothing.
    void StartWith(const std::vector<std::wstring>& paths);
    void OpenPriceFile(const std::wstring& path) { OpenPriceFiles({path}); }

    // The list, once a loading has opened it.
    const StockListWindow* List() const { return list_.get(); }

    HWND Handle() const { return window_; }
    // A control by its name in the design ("owarine(0)", "yosoku", …).
    HWND Control(std::string_view name) const;
    UINT Dpi() const { return dpi_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK LinkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                     DWORD_PTR self);
    LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);

    void CreateControls(HINSTANCE instance);
    void MakeFonts();
    void LayOut();
    RECT Pixels(const form1::Twips& twips) const;
    void ShowVerdict(const std::wstring& verdict);
    void FitVerdictLine();
    void DrawLink(const DRAWITEMSTRUCT& item);
    HBRUSH StaticColours(HDC dc, HWND control);

    void AskForPriceFile();
    bool IsEntry(HWND control) const;
    void ReadAgain();
    void SetVerdictTip(const std::wstring& text);
    void TakeRows();
    void Choose(const StockRow& row);
    void ShowFault(const std::string& line);
    void OpenList();
    void RefillFrom(const std::vector<StockRow>& rows);
    void RememberListPlace();

    void Form1_Load();
    void yosoku_Click();
    void EntryChanged();
    void Label3_Click();

    std::wstring site_root_;
    Form1Services services_;
    HWND window_ = nullptr;
    std::array<HWND, form1::kControls.size()> controls_{};
    std::unique_ptr<Panel> panel_;
    HWND tooltip_ = nullptr;
    std::wstring why_;  // the rules behind the verdict shown, for its tool tip
    std::wstring verdict_tip_;  // what the tool tip shows, which screen readers hear too
    HCURSOR hand_ = nullptr;
    UINT dpi_ = 96;
    HFONT message_font_ = nullptr;
    HFONT link_font_ = nullptr;
    HBRUSH navy_ = nullptr;
    HBRUSH white_ = nullptr;

    std::unique_ptr<ListLoading> loading_;
    bool lone_file_ = false;  // the loading is of one file, which may go straight into the window
    std::vector<StockRow> lone_rows_;
    std::vector<std::wstring> opened_;  // what F5 reads again
    std::unique_ptr<FolderWatch> watch_;  // a list's folders
    std::unique_ptr<StockListWindow> list_;
    std::wstring last_folder_;  // where Ctrl+O starts
    bool filling_ = false;  // the entries are being set from a file, not typed
    bool remembering_ = false;  // StartWith was called
    bool again_asked_ = false;  // the next opening is ReadAgain's
    bool reading_again_ = false;
    std::vector<StockRow> read_again_;  // the rows read again so far, to find the one the boxes hold
    std::optional<StockOfRow> filled_from_;  // the row the boxes were filled from, while they hold what it gave
    bool reopening_ = false;  // what is being read was remembered, not asked for
    bool verdict_shown_ = false;  // a forecast's verdict, not the prompt
    bool verdict_stale_ = false;  // an entry has changed since
};

// Runs the window's messages until it is closed; returns the exit status.
int RunMessageLoop(Form1Window& window);
