#pragma once

// The backtest as a picture: an SVG document with Japanese labels that any
// browser shows. Every text in it is XML 1.0 (what XML forbids, and bytes
// that are not UTF-8, become U+FFFD), every coordinate is finite, and an
// axis label has at most 12 characters, whatever the prices.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "counting/counting.h"
#include "counting/statistics.h"
#include "reports/report_writer.h"

namespace backtest {

// Takes the picture in pieces as it is made, so that a long history is
// never held whole; may throw, which ends the picture.
using ChartOut = std::function<void(std::string_view)>;

// One stock: its closes over time with every called day marked, hits and
// misses in two colours and two shapes (circles of class "hit", crosses,
// paths of class "miss"); under them the
// running hit ratio beside the running "always up" ratio and the ratio a
// blind forecaster calling in the rules' proportions would expect. `days`
// are the stock's, as RunBacktest takes them, counted as `splits` asks.
void StockChart(const NamedReport& named, const TradingDays& days, const ChartOut& out,
                Splits splits = Splits::kTaken);
std::string StockChart(const NamedReport& named, const TradingDays& days, Splits splits = Splits::kTaken);

// What a stock's picture shows, in one sentence, for those who cannot see
// it: the stock as the list shows it, the period, how many verdicts hit and
// missed. The picture's title (what a screen reader says of it).
std::string StockChartDescription(const NamedReport& named);

// Many stocks: one mark per report that called any day (of class "stock"),
// its hit ratio against its called days, inside the funnel within which a
// blind forecaster, calling in the pooled proportions, stays 95 % of the
// time. Given `judged`, each report's chances judged together (a list's),
// the funnel's edges are where the list's labels part from chance after
// allowing for the number of stocks, and each mark is its label: a dot of
// class "better", a cross in a group of class "worse", a grey dot.
void ManyStocksChart(const std::vector<NamedReport>& reports, const ChartOut& out,
                     const std::vector<Chances>* judged = nullptr);
std::string ManyStocksChart(const std::vector<NamedReport>& reports, const std::vector<Chances>* judged = nullptr);

}  // namespace backtest
