#pragma once

// Counting a stock's backtest: the forecast for each trading day from it and
// the two before, and what the next day's close did after it.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "counting/report.h"
#include "counting/trading_days.h"

namespace backtest {

// Whether a backtest takes the splits its days show (SplitBetween) and puts
// the days before each on its scale, or counts the days as they stand, for a
// user or script that knows better.
enum class Splits { kTaken, kAsIs };

// The backtest as the days come, one at a time in date order, holding only
// the last three: what RunBacktest gives for all the days added so far. At a
// split (SplitBetween) the days held are put on the new scale, as an
// adjusted close would have them: the rules compare each series with itself,
// so the days counted before need nothing.
// Trivially destructible, so that it may live in a DayArena.
class Backtest {
public:
    explicit Backtest(Splits splits = Splits::kTaken) : take_splits_(splits == Splits::kTaken) {}

    // The day follows the last one added. Gives the day before it when
    // that one was called, now that its next day is known.
    std::optional<Call> Add(const TradingDay& day);

    std::size_t days() const { return days_; }
    // Whether a split has put the days held on another scale than they came.
    bool rescaled() const { return report_.split_count > 0; }
    // The last day added, and the two before it (oldest first), as many as
    // were added.
    std::span<const TradingDay> last_days() const;
    // The report, with the verdict for the day after the last: at least
    // three days must have been added.
    Report Finish() const;

private:
    std::optional<Call> Count(const TradingDay& tomorrow);
    void TakeSplit(const Split& split);

    std::array<TradingDay, 3> last_{};  // oldest first
    std::size_t days_ = 0;
    Report report_;
    bool take_splits_;
};
static_assert(std::is_trivially_destructible_v<Backtest>);

// The split between two days that follow each other, if their closes tell
// one: the close moved by a whole ratio n from 2 to 100, within 2 %, and the
// volume the other way by at least n / 2. A limit-down day (20 to 30 %) never
// is one.
std::optional<Split> SplitBetween(const TradingDay& before, const TradingDay& day);

// A day put on the scale of the report's latest days: the splits listed
// after it applied in turn, as the backtest applied them to the days it held.
TradingDay OnLatestScale(TradingDay day, const Report& report);

// A split's ratio as people write it: "1:5" for a split, "5:1" for a
// consolidation.
std::string SplitRatio(const Split& split);

// Forecasts each day d[t], t = 2 … n-2, from d[t], d[t-1], d[t-2] and counts
// what d[t+1]'s close did; a day whose sums leave the double range has no
// verdict and is not counted. `days` are in date order, at least four. Each
// called day also goes to `on_call`, when given, as it is counted.
Report RunBacktest(const TradingDays& days, const std::function<void(const Call&)>& on_call = {},
                   Splits splits = Splits::kTaken);

}  // namespace backtest
