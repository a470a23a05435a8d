/*
 * Walks a stock's days through a window of the last three. Each new day is first used to judge the
 * verdict on the three days before it, then pushed into the window. Count tallies every scored day
 * by its score, and makes a Call of each nonzero score whose next close moved. Finish adds the
 * forecast for the day after the window to a copy of the report.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "backtest/counting.h"
#include "forecast/forecast.h"

namespace backtest {
namespace {

// The entries of three days, oldest first, as the forecast takes them.
forecast::EntryValues ValuesOf(std::span<const TradingDay, 3> days) {
    forecast::EntryValues values{};
    // The order is reversed: values index 0 takes days[2], the newest of the three.
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        values.closes[day] = days[2 - day].close;
        values.volumes[day] = days[2 - day].volume;
    }
    return values;
}

// The score of RunForecast's verdict on those days; none where it gives no
// verdict (a sum too large). Only the score is counted, not the rules.
std::optional<std::int32_t> ScoreFor(std::span<const TradingDay, 3> days) {
    const forecast::EntryValues values = ValuesOf(days);
    const std::optional<forecast::ThreeDayMeans> means = forecast::MeansOf(values);
    if (!means) return std::nullopt;
    return forecast::ComputeScore(values, means->close, means->volume);
}

}  // namespace

std::optional<Call> Backtest::Add(const TradingDay& day) {
    std::optional<Call> call;
    if (days_ == 0) report_.first_date = day.date;
    report_.last_date = day.date;
    // Count runs before the shift, so last_ still holds the three earlier days. On the fourth day
    // (days_ is 3), days 0 to 2 are judged by day 3.
    if (days_ >= 3) call = Count(day);
    if (days_ < 3) {
        last_[days_] = day;
    } else {
        last_[0] = last_[1];
        last_[1] = last_[2];
        last_[2] = day;
    }
    ++days_;
    return call;
}

// What the day after the last three did, after their verdict.
std::optional<Call> Backtest::Count(const TradingDay& tomorrow) {
    const std::optional<std::int32_t> scored = ScoreFor(last_);
    if (!scored) return std::nullopt;
    const std::int32_t score = *scored;
    VerdictCounts& counts = report_.by_score[forecast::ScoreIndex(score)];
    const double before = last_[1].close;
    const double now = last_[2].close;
    const double next = tomorrow.close;
    ++counts.days;
    if (next > now) ++counts.rose;
    if (next < now) ++counts.fell;
    if (next == now) ++counts.unchanged;
    if (now != 0) {
        // This is the relative size of the next move. A zero close is skipped so nothing is
        // divided by zero.
        const double move = std::fabs(next - now) / std::fabs(now);
        (score == 0 ? report_.move_after_no_change : report_.move_after_other) += move;
        ++(score == 0 ? report_.move_days_no_change : report_.move_days_other);
    }
    // A zero score calls nothing, and an unchanged next close is neither a hit nor a miss. Both
    // were still counted above.
    if (score == 0 || next == now) return std::nullopt;
    // A negative score calls a fall. With before 100, now 102, next 101 and score -1, the call is
    // a hit, and moved_alike does not grow because the rise was followed by a fall.
    const bool hit = (score < 0) == (next < now);
    ++report_.called;
    report_.hits += hit;
    report_.called_up += score > 0;
    report_.rose += next > now;
    if (now != before) {
        ++report_.moved;
        report_.moved_alike += (next > now) == (now > before);
    }
    // days_ - 1 is the index of last_[2], the day the verdict was given on.
    return Call{days_ - 1, last_[2].date, now, hit, next > now, score > 0, now != before,
                now != before && (next > now) == (now > before)};
}

std::span<const TradingDay> Backtest::last_days() const {
    // Before three days have been added, only the filled slots are returned.
    return std::span<const TradingDay>(last_).first(std::min<std::size_t>(days_, last_.size()));
}

Report Backtest::Finish() const {
    Report report = report_;
    report.latest = forecast::ForecastFromValues(ValuesOf(last_)).text;
    return report;
}

Report RunBacktest(const TradingDays& days, const std::function<void(const Call&)>& on_call) {
    Backtest backtest;
    for (const TradingDay& day : days) {
        const std::optional<Call> call = backtest.Add(day);
        if (call && on_call) on_call(*call);
    }
    return backtest.Finish();
}

}  // namespace backtest
