#pragma once

// The pane under the Win32 list that draws the stock the window holds,
// with GDI: its closes, every verdict a hit or a miss, the running hit
// ratio, in the system's colours when high contrast is on. Its days are
// read on a thread of their own; meanwhile the pane says it is reading, and
// a stock chosen after it replaces the one being read. Screen readers hear
// its name and what it shows in one sentence, through MSAA.

#include <windows.h>


#include "main_window/stock_picture.h"

class StockPicturePane {
public:
    StockPicturePane() = default;
    ~StockPicturePane();
    StockPicturePane(const StockPicturePane&) = delete;
    StockPicturePane& operator=(const StockPicturePane&) = delete;

    // Its texts in `font`'s face, which the parent keeps.
    void Create(HWND parent, HFONT font);
    HWND Handle() const { return window_; }

    void Show(const StockOfRow& stock);
    // Back to saying how to choose a stock: a new opening.
    void Clear();

    // The picture shown; none while reading, before any, or with a fault.
    const backtest::ChartModel* Model() const { return shown_.model(); }
    // Where the picture's point falls in the pane's client area.
    POINT PlaceOf(double x, double y) const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
    // What is shown changed: said again to a screen reader, and drawn.
    void Changed();
    void Paint(HDC dc, const RECT& client) const;

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    ShownPicture shown_;
};
