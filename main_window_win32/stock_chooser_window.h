#pragma once

// The dialog that asks which stock of a price file to forecast: its codes
// and names in a list in code order, the first chosen; typing a code's
// first characters moves to it, Enter or a double-click takes it, Escape
// cancels. Modal to `owner`.

#include <windows.h>

#include <optional>
#include <vector>

#include "main_window/price_file_forecast.h"

// The window class of the dialog, for tests to find it by.
inline constexpr wchar_t kStockChooserClass[] = L"Yotsubane.StockChooser";

// The chosen stock, or none when the dialog was cancelled or closed.
std::optional<std::size_t> ChooseStock(HWND owner, const std::vector<StockChoice>& choices);
