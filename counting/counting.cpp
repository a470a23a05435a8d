#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>

#include "counting/counting.h"
#include "counting/exact_scale.h"
#include "forecast/forecast.h"

namespace backtest {
namespace {

// The entries of three days, oldest first, as the forecast takes them.
forecast::EntryValues ValuesOf(std::span<const TradingDay, 3> days) {
    forecast::EntryValues values{};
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

std::optional<Split> SplitBetween(const TradingDay& before, const TradingDay& day) {
    // Most days move far less than the least split, 1:2 less 2 %: two
    // products tell them at once.
    if (!(day.close * 1.9 < before.close || before.close * 1.9 < day.close)) return std::nullopt;
    if (!(before.close > 0 && day.close > 0 && before.volume > 0 && day.volume > 0)) return std::nullopt;
    const auto whole = [](double ratio) {
        const double n = std::round(ratio);
        return n >= 2 && n <= 100 && std::fabs(ratio / n - 1) <= 0.02 ? static_cast<std::int32_t>(n) : 0;
    };
    if (const std::int32_t n = whole(before.close / day.close); n != 0 && day.volume / before.volume >= n / 2.0) {
        return Split{day.date, n};
    }
    if (const std::int32_t n = whole(day.close / before.close); n != 0 && before.volume / day.volume >= n / 2.0) {
        return Split{day.date, -n};
    }
    return std::nullopt;
}

namespace {

// Exactly, as a person would write it: an unchanged day across a split is
// no move.
void Rescale(TradingDay& day, const Split& split) {
    const auto n = static_cast<std::uint32_t>(std::abs(split.shares));
    if (split.shares > 0) {
        day.close = ScaledExactly(day.close, 1, n);
        day.volume = ScaledExactly(day.volume, n, 1);
    } else {
        day.close = ScaledExactly(day.close, n, 1);
        day.volume = ScaledExactly(day.volume, 1, n);
    }
}

}  // namespace

TradingDay OnLatestScale(TradingDay day, const Report& report) {
    const std::size_t listed = std::min<std::size_t>(static_cast<std::size_t>(report.split_count), report.splits.size());
    for (std::size_t i = 0; i < listed; ++i) {
        if (report.splits[i].date > day.date) Rescale(day, report.splits[i]);
    }
    return day;
}

std::string SplitRatio(const Split& split) {
    const std::string n = std::to_string(std::abs(split.shares));
    return split.shares > 0 ? "1:" + n : n + ":1";
}

void Backtest::TakeSplit(const Split& split) {
    for (std::size_t i = 0; i < std::min<std::size_t>(days_, last_.size()); ++i) Rescale(last_[i], split);
    auto& listed = report_.splits;
    if (static_cast<std::size_t>(report_.split_count) >= listed.size()) {
        std::copy(listed.begin() + 1, listed.end(), listed.begin());
    }
    listed[std::min<std::size_t>(static_cast<std::size_t>(report_.split_count), listed.size() - 1)] = split;
    ++report_.split_count;
}

std::optional<Call> Backtest::Add(const TradingDay& day) {
    std::optional<Call> call;
    if (days_ > 0) {
        const TradingDay& before = last_[std::min<std::size_t>(days_, last_.size()) - 1];
        ++report_.gaps;
        // Within a month the days tell the gap; across, the calendar does.
        const bool same_month = day.date / 100 == before.date / 100;
        report_.wide_gaps += same_month ? day.date - before.date >= 7 : DayNumber(day.date) - DayNumber(before.date) >= 7;
        if (take_splits_) {
            if (const std::optional<Split> split = SplitBetween(before, day)) TakeSplit(*split);
        }
    }
    if (days_ == 0) report_.first_date = day.date;
    report_.last_date = day.date;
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
        const double move = std::fabs(next - now) / std::fabs(now);
        (score == 0 ? report_.move_after_no_change : report_.move_after_other) += move;
        ++(score == 0 ? report_.move_days_no_change : report_.move_days_other);
    }
    if (score == 0 || next == now) return std::nullopt;
    const bool hit = (score < 0) == (next < now);
    ++report_.called;
    report_.hits += hit;
    report_.called_up += score > 0;
    report_.rose += next > now;
    if (now != before) {
        ++report_.moved;
        report_.moved_alike += (next > now) == (now > before);
    }
    return Call{days_ - 1, last_[2].date, now, hit, next > now, score > 0, now != before,
                now != before && (next > now) == (now > before)};
}

std::span<const TradingDay> Backtest::last_days() const {
    return std::span<const TradingDay>(last_).first(std::min<std::size_t>(days_, last_.size()));
}

Report Backtest::Finish() const {
    Report report = report_;
    const forecast::ForecastResult latest = forecast::ForecastFromValues(ValuesOf(last_));
    report.latest = LatestForecast{latest.has_verdict ? std::optional(forecast::ScoreOf(latest.rules)) : std::nullopt};
    report.trading_days = static_cast<int>(std::min<std::size_t>(days_, INT_MAX));
    return report;
}

Report RunBacktest(const TradingDays& days, const std::function<void(const Call&)>& on_call, Splits splits) {
    Backtest backtest(splits);
    for (const TradingDay& day : days) {
        const std::optional<Call> call = backtest.Add(day);
        if (call && on_call) on_call(*call);
    }
    return backtest.Finish();
}

}  // namespace backtest
