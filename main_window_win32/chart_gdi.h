#pragma once

// A laid-out picture drawn with GDI, scaled to fit `target` and centred in
// it, its proportions kept. In high contrast the system's colours stand in
// for the picture's own: paper and text as a window's, lines as its text,
// hits as the selection's and misses as a link's, which the marks' shapes
// still tell apart.

#include <windows.h>

#include "reports/chart_model.h"

// Whether the user has Windows' high contrast on.
bool HighContrastOn();

// The colour `ink` is drawn in.
COLORREF ColourOfInk(backtest::Ink ink, bool high_contrast);

// Texts in `font`'s face (the system's message font, which has the
// Japanese characters), sized as the picture asks.
void PaintChartGdi(HDC dc, const backtest::ChartModel& model, const RECT& target, bool high_contrast, HFONT font);

// Where the picture's point (`x`, `y`) falls in `target`, as PaintChartGdi
// places it.
POINT PlaceInTarget(const backtest::ChartModel& model, const RECT& target, double x, double y);
