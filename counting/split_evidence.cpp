#include "counting/split_evidence.h"

#include <algorithm>
#include <cmath>

namespace backtest {
namespace {

// A day's move may differ from its split's ratio by this many of the stock's
// usual moves, and the least it allows besides, for a quiet stock.
constexpr double kUsualMovesAllowed = 3;
constexpr double kLeastMoveAllowed = 0.02;
// One price step of at least this share of the price is too coarse to tell.
constexpr double kCoarsestStep = 0.05;
constexpr int kMostDecimals = 6;

constexpr double kPowersOfTen[kMostDecimals + 1] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};

// Whether a close is written with at most `decimals` decimals. A close too
// large for the test has none to tell.
bool HasDecimals(double close, int decimals) {
    const double shifted = close * kPowersOfTen[decimals];
    if (!(shifted < 1e15)) return true;
    // A conversion, where std::round is a call that cost the reading more.
    const auto whole = static_cast<double>(static_cast<std::int64_t>(shifted + 0.5));
    return std::fabs(shifted - whole) <= 1e-9 * std::max(1.0, shifted);
}

// The decimals a close is written with, as far as kMostDecimals.
std::uint8_t DecimalsOf(double close) {
    for (int decimals = 0; decimals < kMostDecimals; ++decimals) {
        if (HasDecimals(close, decimals)) return static_cast<std::uint8_t>(decimals);
    }
    return kMostDecimals;
}

double LogRatio(const SplitRatioEntry& ratio) { return std::log(static_cast<double>(ratio.to) / ratio.from); }

}  // namespace

void DailyHabits::Rescale(const Split& split) {
    volume_level_ += static_cast<float>(std::log2(static_cast<double>(split.to) / split.from));
}

std::optional<Split> DailyHabits::CandidateAmongLargeMoves(std::span<const TradingDay> recent,
                                                           const TradingDay& day) const {
    const TradingDay& before = recent.back();
    if (!(before.close > 0 && day.close > 0 && std::isfinite(before.close) && std::isfinite(day.close))) {
        return std::nullopt;
    }
    // The price step from the decimals of these few days, weighed only now:
    // a stock quoted in tenths shows them on four days out of five or more.
    std::uint8_t decimals = DecimalsOf(day.close);
    for (const TradingDay& earlier : recent) {
        if (earlier.close > 0 && std::isfinite(earlier.close)) decimals = std::max(decimals, DecimalsOf(earlier.close));
    }
    if (1 / kPowersOfTen[decimals] >= kCoarsestStep * std::min(before.close, day.close)) return std::nullopt;
    const double move = std::log(before.close / day.close);  // a split's is the log of its ratio
    const double allowed = kUsualMovesAllowed * usual_move_ + kLeastMoveAllowed;
    // Written so that a NaN anywhere takes nothing for a split.
    if (!(std::fabs(move) > allowed)) return std::nullopt;
    const SplitRatioEntry* nearest = nullptr;
    for (const SplitRatioEntry& ratio : kSplitRatios) {
        if (nearest == nullptr || std::fabs(move - LogRatio(ratio)) < std::fabs(move - LogRatio(*nearest))) {
            nearest = &ratio;
        }
    }
    if (!(std::fabs(move - LogRatio(*nearest)) <= allowed)) return std::nullopt;
    return Split{day.date, nearest->from, nearest->to, false};
}

void SplitWitness::Witness(const TradingDay& day, double close_on_split_day) {
    if (days_ == 1) {
        // Back the next day: nearer the old close than the split day's, as a
        // mistyped row is.
        const bool split = split_.to > split_.from;
        const double old_scale = close_before_, new_scale = close_on_split_day;
        back_next_day_ = split ? !(day.close / new_scale < old_scale / day.close)
                               : !(day.close / old_scale > new_scale / day.close);
    }
    if (day.volume > 0 && std::isfinite(day.volume) && std::isnormal(day.volume)) {
        log_volume_sum_ += RoughLog2(day.volume);
        ++volume_days_;
    }
    ++days_;
}

std::optional<Split> SplitWitness::Judge(const DailyHabits& habits) const {
    if (back_next_day_ || volume_days_ == 0 || !habits.knows_volume()) return std::nullopt;
    const double moved = log_volume_sum_ / volume_days_ - habits.volume_level();
    const double ratio = std::log2(static_cast<double>(split_.to) / split_.from);
    const bool confirmed = days_ == kSplitEvidenceDays;
    // Nearer the ratio than no change: past half of it, its way.
    const double noise = confirmed ? 0 : 2 * habits.volume_spread() / std::sqrt(static_cast<double>(volume_days_));
    if (!((ratio > 0 ? moved : -moved) > std::fabs(ratio) / 2 - noise)) return std::nullopt;
    Split taken = split_;
    taken.confirmed = confirmed;
    return taken;
}

}  // namespace backtest
