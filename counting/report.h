#pragma once

// What a backtest counts for one stock, or for many pooled: plain figures,
// which the statistics weigh and the text, JSON and record show.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "forecast/forecast.h"

namespace backtest {

// A split (or a consolidation) between a day and the one before it, as a
// file without an adjusted close shows it: `from` shares became `to`.
struct Split {
    int date;  // YYYYMMDD of the first day on the new scale
    std::uint8_t from;
    std::uint8_t to;
    // Whether the weeks after it bore it out; a split among a file's last
    // days is judged on the days there are.
    bool confirmed;
};
inline constexpr std::size_t kSplitsListed = 4;

struct VerdictCounts {
    int days = 0;
    int rose = 0;
    int fell = 0;
    int unchanged = 0;

    VerdictCounts& operator+=(const VerdictCounts& other) {
        days += other.days;
        rose += other.rose;
        fell += other.fell;
        unchanged += other.unchanged;
        return *this;
    }
};

// The forecast for the day after a stock's last: the rules' score, from
// which its verdict is looked up, or none where a number was too large to
// forecast from.
struct LatestForecast {
    std::optional<std::int32_t> score;

    std::string_view text() const { return score ? forecast::VerdictFor(*score) : forecast::kTooLargeMessage; }
    bool operator==(const LatestForecast&) const = default;
};

// The yardsticks a rule must beat, all on the `called` days: how many rose
// (what "always up" would have hit), how the rules split their calls, how
// often tomorrow moved the way today did, and how far the close moved after
// each kind of verdict.
struct Report {
    // What followed each score, by forecast::ScoreIndex: every score the
    // rules can give has its place.
    std::array<VerdictCounts, forecast::kScoreCount> by_score;
    int first_date = 0;
    int last_date = 0;
    int called = 0;     // days with a falling or rising verdict, followed by a fall or a rise
    int hits = 0;       // those where the direction was the verdict's
    int called_up = 0;  // those with a rising verdict
    int rose = 0;       // those followed by a rise
    int moved = 0;      // those on which today's close moved from yesterday's
    int moved_alike = 0;  // of those, the ones where tomorrow moved the same way
    // Sums of |tomorrow's close - today's| / today's close, and their days,
    // after 「明日は大きな変化はないでしょう」 and after the other verdicts
    // (days with a close of 0 aside).
    double move_after_no_change = 0;
    int move_days_no_change = 0;
    double move_after_other = 0;
    int move_days_other = 0;
    std::optional<LatestForecast> latest;  // none when pooled
    // The latest splits found, oldest first, and how many there were in all;
    // none when pooled. The counts are on the latest scale throughout.
    std::array<Split, kSplitsListed> splits{};
    int split_count = 0;
    // Of the gaps between rows, those of a week or more: when they are most,
    // the rows are weekly or monthly, and a verdict is about the next row.
    int wide_gaps = 0;
    int gaps = 0;
    bool rows_a_week_apart() const { return 2 * wide_gaps > gaps; }
    int trading_days = 0;  // the stock's; none when pooled
};

// A called day, in date order, for the pictures.
struct Call {
    std::size_t index;  // of the day among the trading days
    int date;
    double close;
    bool hit;
    bool rose;
    bool called_up;
    bool moved;        // today's close moved from yesterday's
    bool moved_alike;  // and tomorrow's moved the same way
};

}  // namespace backtest
