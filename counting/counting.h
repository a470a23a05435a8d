#pragma once

// Counting a stock's backtest: the forecast for each trading day from it and
// the two before, and what the next day's close did after it.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "counting/day_arena.h"
#include "counting/report.h"
#include "counting/split_evidence.h"
#include "counting/trading_days.h"

namespace backtest {

// Whether a backtest takes the splits its days show (split_evidence.h) and puts
// the days before each on its scale, or counts the days as they stand, for a
// user or script that knows better.
enum class Splits { kTaken, kAsIs };

// Called days as they are counted, in date order, for the pictures.
using CallSink = std::function<void(const Call&)>;

// The backtest as the days come, one at a time in date order: what
// RunBacktest gives for all the days added so far. A day that may be a split
// (DailyHabits::LearnUnlessSplit) is held with the days after it until the
// evidence is in (SplitWitness), kSplitEvidenceDays at the most, so the
// memory stays bounded; a split taken puts the days held before it on the
// new scale, as an adjusted close would have them: the rules compare each
// series with itself, so the days counted before need nothing.
// Trivially destructible, so that it may live in a DayArena, which also
// holds the days held.
class Backtest {
public:
    explicit Backtest(DayArena& arena, Splits splits = Splits::kTaken)
        : take_splits_(splits == Splits::kTaken), arena_(&arena) {}

    // The day follows the last one added. Each day counted goes to
    // `on_call`, when given, once its next day is known.
    void Add(const TradingDay& day, const CallSink* on_call = nullptr);

    std::size_t days() const { return added_; }
    int last_date() const { return last_date_; }
    // Whether days are held until a split's evidence is in, or a split has
    // put the days counted on another scale than they came.
    bool holding() const { return held_count_ > 0; }
    bool rescaled() const { return report_.split_count > 0; }
    // The report, with the verdict for the day after the last: at least
    // three days must have been added. Splits among the last days are
    // judged on the days there are.
    Report Finish(const CallSink* on_call = nullptr);
    // After Finish, the last day added and the two before it (oldest
    // first), as many as were added, on the latest scale.
    std::span<const TradingDay> last_days() const;

private:
    void Take(const TradingDay& day, const CallSink* on_call);
    void Hold(const TradingDay& day, const CallSink* on_call);
    void Release(const CallSink* on_call);
    void Step(const TradingDay& day, const CallSink* on_call);
    std::optional<Call> Count(const TradingDay& tomorrow);
    void TakeSplit(const Split& split);

    // What every day touches first, together: a market file's rows go from
    // stock to stock, and each stock's state is a cache miss.
    std::array<TradingDay, 3> last_{};  // oldest first
    DailyHabits habits_;
    std::size_t stepped_ = 0;  // days counted
    std::size_t added_ = 0;
    std::size_t held_count_ = 0;
    int last_date_ = 0;
    bool take_splits_;
    Report report_;
    // The days held and their evidence, from the arena once a split may be
    // near: most stocks never need them.
    struct Held {
        SplitWitness witness;
        std::array<TradingDay, kSplitEvidenceDays> days;
    };
    Held* held_ = nullptr;
    DayArena* arena_;
};
static_assert(std::is_trivially_destructible_v<Backtest>);

// A day put on the scale of the report's latest days: the splits listed
// after it applied in turn, as the backtest applied them to the days it held.
TradingDay OnLatestScale(TradingDay day, const Report& report);

// A split's ratio as people write it: "1:5" for a split, "5:1" for a
// consolidation, "1:1.5" where two shares became three.
std::string SplitRatio(const Split& split);
// Said of a split among a file's last days, which the weeks after it have
// not yet borne out.
inline constexpr std::string_view kSplitNotYetConfirmed = "未確認：分割後の日がまだ少ない";

// Forecasts each day d[t], t = 2 … n-2, from d[t], d[t-1], d[t-2] and counts
// what d[t+1]'s close did; a day whose sums leave the double range has no
// verdict and is not counted. `days` are in date order, at least four. Each
// called day also goes to `on_call`, when given, as it is counted.
Report RunBacktest(const TradingDays& days, const CallSink& on_call = {}, Splits splits = Splits::kTaken);

}  // namespace backtest
