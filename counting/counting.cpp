#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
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

namespace {

// Exactly, as a person would write it: an unchanged day across a split is
// no move.
void Rescale(TradingDay& day, const Split& split) {
    day.close = ScaledExactly(day.close, split.from, split.to);
    day.volume = ScaledExactly(day.volume, split.to, split.from);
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
    for (const SplitRatioEntry& ratio : kSplitRatios) {
        if (ratio.from == split.from && ratio.to == split.to) return std::string(ratio.text);
    }
    return std::to_string(split.from) + ":" + std::to_string(split.to);
}

void Backtest::TakeSplit(const Split& split) {
    for (std::size_t i = 0; i < std::min<std::size_t>(stepped_, last_.size()); ++i) Rescale(last_[i], split);
    habits_.Rescale(split);
    auto& listed = report_.splits;
    if (static_cast<std::size_t>(report_.split_count) >= listed.size()) {
        std::copy(listed.begin() + 1, listed.end(), listed.begin());
    }
    listed[std::min<std::size_t>(static_cast<std::size_t>(report_.split_count), listed.size() - 1)] = split;
    ++report_.split_count;
}

void Backtest::Add(const TradingDay& day, const CallSink* on_call) {
    ++added_;
    last_date_ = day.date;
    if (held_count_ > 0) {
        Hold(day, on_call);
    } else {
        Take(day, on_call);
    }
}

// A day that no split is waiting on: counted, or held when it may be one.
void Backtest::Take(const TradingDay& day, const CallSink* on_call) {
    if (take_splits_ && stepped_ > 0) {
        const std::span<const TradingDay> recent = last_days();
        if (const std::optional<Split> split = habits_.LearnUnlessSplit(recent, day)) {
            if (held_ == nullptr) held_ = new (arena_->Allocate(sizeof(Held), alignof(Held))) Held();
            held_->witness = SplitWitness(*split, recent.back().close);
            Hold(day, on_call);
            return;
        }
    }
    Step(day, on_call);
}

void Backtest::Hold(const TradingDay& day, const CallSink* on_call) {
    held_->days[held_count_++] = day;
    held_->witness.Witness(day, held_->days[0].close);
    if (held_->witness.complete()) Release(on_call);
}

// The split day judged on the days held, which are then counted as if they
// came now: a split among them is weighed in its turn.
void Backtest::Release(const CallSink* on_call) {
    if (const std::optional<Split> split = held_->witness.Judge(habits_)) TakeSplit(*split);
    const std::size_t count = held_count_;
    const std::array<TradingDay, kSplitEvidenceDays> days = held_->days;
    held_count_ = 0;
    // The split day itself has been judged, and is learned as any other.
    if (stepped_ > 0) habits_.Learn(last_days().back(), days[0]);
    Step(days[0], on_call);
    for (std::size_t i = 1; i < count; ++i) {
        if (held_count_ > 0) {
            Hold(days[i], on_call);
        } else {
            Take(days[i], on_call);
        }
    }
}

void Backtest::Step(const TradingDay& day, const CallSink* on_call) {
    if (stepped_ > 0) {
        const TradingDay& before = last_[std::min<std::size_t>(stepped_, last_.size()) - 1];
        ++report_.gaps;
        // Within a month the days tell the gap; across, the calendar does.
        const bool same_month = day.date / 100 == before.date / 100;
        report_.wide_gaps += same_month ? day.date - before.date >= 7 : DayNumber(day.date) - DayNumber(before.date) >= 7;
    }
    if (stepped_ == 0) report_.first_date = day.date;
    report_.last_date = day.date;
    if (stepped_ >= 3) {
        const std::optional<Call> call = Count(day);
        if (call && on_call != nullptr && *on_call) (*on_call)(*call);
    }
    if (stepped_ < 3) {
        last_[stepped_] = day;
    } else {
        last_[0] = last_[1];
        last_[1] = last_[2];
        last_[2] = day;
    }
    ++stepped_;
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
    return Call{stepped_ - 1, last_[2].date, now, hit, next > now, score > 0, now != before,
                now != before && (next > now) == (now > before)};
}

std::span<const TradingDay> Backtest::last_days() const {
    return std::span<const TradingDay>(last_).first(std::min<std::size_t>(stepped_, last_.size()));
}

Report Backtest::Finish(const CallSink* on_call) {
    while (held_count_ > 0) Release(on_call);
    Report report = report_;
    const forecast::ForecastResult latest = forecast::ForecastFromValues(ValuesOf(last_));
    report.latest = LatestForecast{latest.has_verdict ? std::optional(forecast::ScoreOf(latest.rules)) : std::nullopt};
    report.trading_days = static_cast<int>(std::min<std::size_t>(stepped_, INT_MAX));
    return report;
}

Report RunBacktest(const TradingDays& days, const CallSink& on_call, Splits splits) {
    DayArena arena;
    Backtest backtest(arena, splits);
    for (const TradingDay& day : days) backtest.Add(day, &on_call);
    return backtest.Finish(&on_call);
}

}  // namespace backtest
