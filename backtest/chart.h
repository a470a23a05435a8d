#pragma once

// The backtest as a picture: an SVG document with Japanese labels that any
// browser shows.

#include <string>
#include <vector>

#include "backtest.h"
#include "reports.h"

namespace backtest {

// One stock: its closes over time with every called day marked, hits and
// misses in two colours (circles of class "hit" and "miss"); under them the
// running hit ratio beside the running "always up" ratio and the ratio a
// blind forecaster calling in the rules' proportions would expect.
std::string StockChart(const NamedReport& named, const TradingDays& days, const std::vector<Call>& calls);

// Many stocks: one dot per report that called any day (circles of class
// "stock"), its hit ratio against its called days, inside the funnel within
// which a blind forecaster, calling in the pooled proportions, stays 95 % of
// the time.
std::string ManyStocksChart(const std::vector<NamedReport>& reports);

}  // namespace backtest
