#pragma once

// A stock's record, as a window shows it beside the verdict and a list
// shows it a line a stock: the latest verdict and what followed that
// verdict on the stock's earlier days, the hits over all forecasts beside
// their yardsticks, and what it comes to. Taken from the report's fields,
// so that no view depends on how another writes them.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "counting/report.h"
#include "counting/statistics.h"

namespace backtest {

// `part` of `whole` days; whole may be 0.
struct Share {
    int part = 0;
    int whole = 0;
};

struct Record {
    int last_date = 0;  // YYYYMMDD of the last day, which the latest verdict follows
    std::string_view verdict;  // the latest verdict; empty when pooled or none was given
    std::int32_t verdict_score = 0;  // its place among forecast::kVerdicts, from -2 to +2
    VerdictCounts after_verdict;  // what the next close did after this verdict before
    // Of those days, the ones that moved the verdict's way, out of the ones
    // that moved; none after 「明日は大きな変化はないでしょう」, which calls no way.
    std::optional<Share> verdict_hits;
    Share hits;                        // all forecasts that called a way
    std::pair<double, double> hit_interval;  // 95 %, as WilsonInterval gives it
    Share always_up;
    Share like_today;
    Conclusion conclusion;
};

// The record of a stock judged with others, as ChancesTogether gave its
// chances; and of a stock alone.
Record RecordOf(const Report& report, const Chances& chances);
Record RecordOf(const Report& report);

}  // namespace backtest
