#pragma once

// The dialog that asks which stock of a price file to forecast: its codes
// and names in code order, the first chosen; typing a code's first
// characters moves to it, and Enter or a double-click takes it.

#include <optional>
#include <vector>

#include "main_window/price_file_forecast.h"

class QWidget;

// The chosen stock, or none when the dialog was cancelled.
std::optional<std::size_t> ChooseStock(QWidget* parent, const std::vector<StockChoice>& choices);
