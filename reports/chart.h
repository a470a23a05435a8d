#pragma once

// The backtest's pictures (chart_model.h) as SVG documents with Japanese
// labels that any browser shows. Every text in them is XML 1.0 (what XML
// forbids, and bytes that are not UTF-8, become U+FFFD), every coordinate
// is finite, and an axis label has at most 12 characters, whatever the
// prices. Each piece is an element whose class is the piece's kind ("hit",
// "miss", "stock better" …); the document's title is the picture's
// description.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "counting/counting.h"
#include "counting/statistics.h"
#include "reports/chart_model.h"
#include "reports/report_writer.h"

namespace backtest {

// Takes the picture in pieces as it is made, so that a long history is
// never held whole; may throw, which ends the picture.
using ChartOut = std::function<void(std::string_view)>;

// One stock's picture, as LayOutStockChart lays it out.
void StockChart(const NamedReport& named, const TradingDays& days, const ChartOut& out,
                Splits splits = Splits::kTaken);
std::string StockChart(const NamedReport& named, const TradingDays& days, Splits splits = Splits::kTaken);

// Many stocks' picture, as LayOutManyStocksChart lays it out.
void ManyStocksChart(const std::vector<NamedReport>& reports, const ChartOut& out,
                     const std::vector<Chances>* judged = nullptr);
std::string ManyStocksChart(const std::vector<NamedReport>& reports, const std::vector<Chances>* judged = nullptr);

}  // namespace backtest
