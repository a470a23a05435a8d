#pragma once

// Where the list window opens: beside or under the main window, within the
// screen's work area, covering nothing of it, so that the verdict stays in
// view while the user goes down the list. Plain C++, in pixels; both
// windows ask it.

struct ScreenBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const ScreenBox&) const = default;
};

struct ListSize {
    int width, height;
};

// The list's size at `dpi`: every column at its least width, with room for
// the frame and a scroll bar, twelve rows or so and the picture of the
// chosen stock under them; and the least it may be.
ListSize WantedListSize(int dpi);
ListSize LeastListSize(int dpi);

// The list's place: of the room right of, under, left of and above `main`
// (in that order on a tie) within `work`, the one where the list is as wide
// as `wanted` (every column in view), else the largest, at most `wanted`
// and at least `least`, a gap of `gap` from the main window. Where no side has room for `least`, the list covers the
// main window as little as it can: `wanted` cut to the work area, in its
// far corner from the main window.
ScreenBox PlaceList(const ScreenBox& main, const ScreenBox& work, ListSize wanted, ListSize least, int gap);
