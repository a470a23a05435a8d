#pragma once

// The row chosen in a list, or the one stock of a file, as the window takes
// it: the six entries of its last three trading days, the record of the
// verdict they give and the window's title. Plain C++; texts in UTF-8. The
// record's labels are Japanese, as the window's are.

#include <array>
#include <optional>
#include <string>

#include "main_window/stock_rows.h"

struct FileForecast {
    // In keyboard order (today's close, today's volume, yesterday's …), as
    // FormatNumber writes them, on the latest scale should a split be among
    // the days.
    std::array<std::string, 6> entries;
    // Lines for the verdict's tool tip: this verdict's own record first,
    // then the hits of all forecasts beside their yardsticks, the
    // conclusion, and the file with its last date.
    std::string record;
    // The window's title while the entries are the file's: "トヨタ（7203）.csv
    // 2024-12-30 - " and the designed caption; a market file's stock by its
    // code and name.
    std::string title;
};
// The row's forecast; none for a fault row.
std::optional<FileForecast> ForecastOf(const StockRow& row);

// The row's forecast; none for a fault row.
std::optional<FileForecast> ForecastOf(const StockRow& row);
