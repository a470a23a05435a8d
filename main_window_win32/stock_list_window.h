#pragma once

// The list (一覧) on Windows: a report-view ListView, a row a stock, its
// verdict beside its record, which screen readers read with its column
// headers through MSAA. A header's click sorts by its column, the second
// click the other way; typing finds a code, a name or a file; Enter or a
// double click chooses a row for the main window, and the list stays open
// beside it, the chosen row in bold. Under the list, past a bar that the
// mouse drags up and down, the picture of the stock the window holds.
// Closing it only hides it.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_window/list_place.h"
#include "main_window/stock_rows.h"
#include "main_window_win32/stock_picture_pane.h"

class StockListWindow {
public:
    explicit StockListWindow(std::function<void(const StockRow&)> chosen);
    ~StockListWindow();
    StockListWindow(const StockListWindow&) = delete;
    StockListWindow& operator=(const StockListWindow&) = delete;

    // Shows the list, empty, beside `owner`, and gives it the keyboard. The
    // first opening puts the window at `place` where one is given (where
    // the user last left it), else beside `owner`, covering nothing of it.
    // The columns take their widths from the rows once a new opening is
    // read whole, so that the same files give the same widths; a list read
    // again by itself keeps its widths, and the keyboard where the user is.
    enum class Opening { kNew, kAgain };
    void Open(HWND owner, const std::optional<ScreenBox>& place = std::nullopt, Opening opening = Opening::kNew);
    // Told before the user's close hides the list.
    void OnClosing(std::function<void()> closing) { closing_ = std::move(closing); }
    // Rows as they are read; `files` read so far, and whether that is all.
    void AddRows(std::vector<StockRow> rows, std::size_t files, bool done);

    // The picture of `stock`, read again from its file, in the pane.
    void ShowPicture(const StockOfRow& stock) { picture_.Show(stock); }
    const StockPicturePane& Picture() const { return picture_; }

    // Tab and Shift+Tab within the list window, between the table and the
    // picture, as in a dialog; true when `message` was one of them. (The
    // window is no dialog: a dialog's Enter would never reach the table.)
    bool TabBetweenParts(const MSG& message);

    // As Enter does: the focused row, if any.
    void ChooseFocused();

    // What Ctrl+C, Ctrl+A and Ctrl+S and the context menu do: copy the
    // selected rows as --list prints them, select every row, save the list.
    enum class Command { kCopy, kSelectAll, kSave };
    void Do(Command command);
    void ShowContextMenu(LPARAM where);
    // The list, in the order shown, as CSV at `path`; false, having said
    // why in a box, where it cannot be written whole.
    bool SaveTo(const std::wstring& path) const;
    // As a header's click does: by `column`, the other way if it is already so.
    void SortBy(int column);

    HWND Handle() const { return window_; }
    HWND List() const { return list_; }
    HWND HeaderTips() const { return header_tips_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT OnNotify(const NMHDR& header, LPARAM lparam);
    void Create(HWND owner, const std::optional<ScreenBox>& place);
    void LayOut();
    // The height the list and the picture share, and the bar between them
    // in client coordinates.
    int SharedHeight() const;
    RECT SplitBar() const;
    bool OnSplitBar(LPARAM where) const;
    void Choose(int item);
    void ShowStatus(std::size_t files, bool done);
    void CopySelected();
    void AskWhereToSave();
    // The rows in the order shown; the selected ones alone, or all.
    std::vector<const StockRow*> RowsShown(bool selected_only) const;
    void AddHeaderTips(HINSTANCE instance);
    // Every column as wide as its contents (the first 100 rows shown) and
    // its header, never under its least width; ファイル takes what is left.
    void FitColumns();
    // A cell's text cut in the middle to `width` pixels where it is wider.
    std::wstring FittedInTheMiddle(const std::wstring& text, int width) const;
    void PlaceHeaderTips();

    std::function<void(const StockRow&)> chosen_;
    std::function<void()> closing_;
    HWND window_ = nullptr;
    HWND list_ = nullptr;
    HWND status_ = nullptr;
    HWND header_tips_ = nullptr;
    std::vector<std::wstring> tips_;  // a column's tip, which its tool points at; empty for none
    HFONT font_ = nullptr;
    HFONT bold_ = nullptr;
    std::vector<StockRow> rows_;
    std::vector<std::size_t> shown_;  // rows_ in the order shown
    int sort_column_ = -1;
    bool descending_ = false;
    std::size_t chosen_row_ = SIZE_MAX;
    std::wstring cell_;  // the text the list view asked for last, which it reads after the call
    bool fit_when_read_ = true;
    StockPicturePane picture_;
    double list_share_ = 0.4;  // of the height the list and the picture share
    bool dragging_ = false;
    int drag_offset_ = 0;  // from the bar's top to where the pointer took it
};
