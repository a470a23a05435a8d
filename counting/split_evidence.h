#pragma once

// Whether a day is a split, from what companies do and what the stock's own
// days show: the close moves by a ratio companies use, give or take what the
// stock moves on an ordinary day, the next day stays on the new scale, and
// over the following weeks the volume's level moves towards the ratio.
// A crash, a news jump or a mistyped row moves the price but not the level
// of the volume for weeks, or is back the next day.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "counting/report.h"
#include "counting/trading_days.h"

namespace backtest {

// log2 of a positive finite value, within 0.01: the level of the volume is
// learned from every day, and std::log2 would cost the reading a tenth.
inline double RoughLog2(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    const double mantissa = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    // A quadratic through log2 at 1, 1.5 and 2.
    return exponent + (-0.33984 * mantissa + 2.01952) * mantissa - 1.67968;
}

// The ratios companies use: `from` shares become `to`.
struct SplitRatioEntry {
    std::uint8_t from;
    std::uint8_t to;
    std::string_view text;
};
inline constexpr SplitRatioEntry kSplitRatios[] = {
    {2, 3, "1:1.5"}, {1, 2, "1:2"},   {1, 3, "1:3"},   {1, 4, "1:4"},   {1, 5, "1:5"},   {1, 10, "1:10"},
    {1, 20, "1:20"}, {1, 25, "1:25"}, {1, 50, "1:50"}, {1, 100, "1:100"}, {2, 1, "2:1"}, {3, 1, "3:1"},
    {4, 1, "4:1"},   {5, 1, "5:1"},   {10, 1, "10:1"}, {20, 1, "20:1"}, {50, 1, "50:1"}, {100, 1, "100:1"},
};

// The days before a split whose level of volume is weighed, and the days from
// it on: daily volumes are noisy, and a level over 20 days is not enough.
inline constexpr std::size_t kSplitEvidenceDays = 60;
static_assert(kSplitEvidenceDays < 256, "the days are counted in a byte");

// How a stock moves and trades on its ordinary days, over the last
// kSplitEvidenceDays of them, on the scale of the latest.
class DailyHabits {
public:
    // `day` follows `before`, both on the same scale, and is one of the
    // stock's ordinary days. Inline, with a table in place of a division by
    // the count: every day read is learned, and an out-of-line call with
    // those divisions cost a backtest a tenth of its time.
    void Learn(const TradingDay& before, const TradingDay& day) {
        LearnMove(std::fabs(day.close - before.close), before.close);
        LearnVolume(day.volume);
    }

    // The split that the move from the last of `recent` (the days before
    // `day`, oldest first, at least one) to `day` may be (not yet
    // confirmed), or none, `day` then learned as Learn learns it: none where
    // the move is one of the stock's ordinary ones, is no ratio companies
    // use within them, or where one price step of the stock (one yen, where
    // its closes are whole yen, as these days show it) is 5 % of the price
    // or more, too coarse to tell.
    std::optional<Split> LearnUnlessSplit(std::span<const TradingDay> recent, const TradingDay& day) {
        const double before = recent.back().close;
        const double move = std::fabs(day.close - before);
        // Most days move far less than any ratio less what it allows, and
        // are passed at a glance.
        if (move > kLeastSplitMove * std::min(before, day.close)) {
            if (std::optional<Split> split = CandidateAmongLargeMoves(recent, day)) return split;
        }
        LearnMove(move, before);
        LearnVolume(day.volume);
        return std::nullopt;
    }

    // The days learned put on the scale after `split`.
    void Rescale(const Split& split);

    double volume_level() const { return volume_level_; }
    // How far a day's log2 volume is from the level, on the mean.
    double volume_spread() const { return volume_spread_; }
    bool knows_volume() const { return volume_days_ > 0; }

private:
    // 1:1.5 and 2:1 less 20 %, the most any stock's usual moves allow: the
    // least move, as a share of the lower close, that may be a split.
    static constexpr double kLeastSplitMove = 0.2;
    static constexpr double kLargest = std::numeric_limits<double>::max();
    static constexpr double kLeastNormal = std::numeric_limits<double>::min();

    // Adds `value` to a mean of the last kSplitEvidenceDays values: a plain
    // mean until it has that many, then a running mean weighing each new
    // value 1 / kSplitEvidenceDays.
    static void Average(float& mean, std::uint8_t& count, double value) {
        count = static_cast<std::uint8_t>(count + (count < kSplitEvidenceDays));
        mean += (static_cast<float>(value) - mean) * kWeightOfCount[count];
    }
    static constexpr auto kWeightOfCount = [] {
        std::array<float, kSplitEvidenceDays + 1> weights{};
        for (std::size_t count = 1; count <= kSplitEvidenceDays; ++count) weights[count] = 1.0f / static_cast<float>(count);
        return weights;
    }();

    std::optional<Split> CandidateAmongLargeMoves(std::span<const TradingDay> recent, const TradingDay& day) const;

    // A move past 100 % counts as 100 %: one wild row must not make every
    // later move look ordinary, nor a float overflow. A close of 0, below
    // or not finite moves 100 % too, without a test of its own.
    void LearnMove(double move, double before) {
        Average(usual_move_, move_days_, move < before ? move / before : 1.0);
    }
    void LearnVolume(double volume) {
        if (!(volume >= kLeastNormal && volume <= kLargest)) return;
        const auto level = static_cast<float>(RoughLog2(volume));
        // The level and its spread share a count: the spread's first days
        // weigh a little less, which 60 days wash out.
        const bool first = volume_days_ == 0;
        volume_days_ = static_cast<std::uint8_t>(volume_days_ + (volume_days_ < kSplitEvidenceDays));
        const float weight = kWeightOfCount[volume_days_];
        if (!first) volume_spread_ += (std::fabs(level - volume_level_) - volume_spread_) * weight;
        volume_level_ += (level - volume_level_) * weight;
    }

    // Floats and bytes: a market's stocks each keep these beside their last
    // days, and every row touches them.
    float usual_move_ = 0.02f;  // the mean of |close / close before - 1|, starting from a common one
    float volume_level_ = 0;    // the mean of log2 volume, days without volume aside
    float volume_spread_ = 0;
    std::uint8_t move_days_ = 1;
    std::uint8_t volume_days_ = 0;
};

// The evidence for a split from the days after it, gathered a day at a time
// from the split day on.
class SplitWitness {
public:
    SplitWitness() = default;
    SplitWitness(const Split& split, double close_before) : split_(split), close_before_(close_before) {}

    // The next day from the split day on; `close_on_split_day` is the split
    // day's own close.
    void Witness(const TradingDay& day, double close_on_split_day);
    // Whether the evidence is all in: the price back on the old scale the
    // next day, or kSplitEvidenceDays from the split day on.
    bool complete() const { return back_next_day_ || days_ == kSplitEvidenceDays; }
    std::size_t days() const { return days_; }
    // Whether the days witnessed bear the split out against `habits` (those
    // before it): the price stayed on the new scale and the mean log volume
    // from the split day on is nearer the level before moved by the ratio
    // than the level before. Confirmed with all kSplitEvidenceDays; with
    // fewer, among a file's last days, the mean of so few volumes is let
    // fall short by twice its own noise, so that a split on the last day,
    // whose ratio the close already shows, is not lost to one quiet day.
    std::optional<Split> Judge(const DailyHabits& habits) const;

private:
    Split split_{};
    double close_before_ = 0;
    double log_volume_sum_ = 0;
    std::uint32_t volume_days_ = 0;
    std::uint32_t days_ = 0;
    bool back_next_day_ = false;
};


}  // namespace backtest
