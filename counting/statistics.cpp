/*
 * Weighs a Report against chance and yardsticks. Its hits are set, through an exact binomial tail,
 * against those of a forecaster calling up as often as the rules did but blindly. Chances of
 * several stocks are adjusted together by rank, and ConclusionOf joins them with the always-up and
 * like-today yardsticks. Reports pool by adding counts.
 */
#include "counting/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numeric>

namespace backtest {

// Several scores may share a verdict: each score's counts from kMinScore to kMaxScore are added
// once into the verdict that VerdictIndex gives it.
std::array<VerdictCounts, forecast::kVerdicts.size()> CountsByVerdict(const Report& report) {
    std::array<VerdictCounts, forecast::kVerdicts.size()> by_verdict{};
    for (std::int32_t score = forecast::kMinScore; score <= forecast::kMaxScore; ++score) {
        by_verdict[forecast::VerdictIndex(score)] += report.by_score[forecast::ScoreIndex(score)];
    }
    return by_verdict;
}

void AddToPool(Report& pooled, const Report& report) {
    for (std::size_t score = 0; score < pooled.by_score.size(); ++score) pooled.by_score[score] += report.by_score[score];
    // A first_date of 0 is taken as none yet, so the first report pooled sets it and later ones
    // can only lower it.
    pooled.first_date = pooled.first_date == 0 ? report.first_date : std::min(pooled.first_date, report.first_date);
    pooled.last_date = std::max(pooled.last_date, report.last_date);
    pooled.called += report.called;
    pooled.wide_gaps += report.wide_gaps;
    pooled.gaps += report.gaps;
    pooled.hits += report.hits;
    pooled.called_up += report.called_up;
    pooled.rose += report.rose;
    pooled.moved += report.moved;
    pooled.moved_alike += report.moved_alike;
    pooled.move_after_no_change += report.move_after_no_change;
    pooled.move_days_no_change += report.move_days_no_change;
    pooled.move_after_other += report.move_after_other;
    pooled.move_days_other += report.move_days_other;
}

std::optional<double> MeanMove(double sum, int days) {
    const double mean = days == 0 ? 0 : sum / days;
    // The text shows it in percent, which must hold too.
    if (days == 0 || !std::isfinite(mean * 100)) return std::nullopt;
    return mean;
}

namespace {

// C(n, k) p^k (1 - p)^(n - k), in logarithms: it under- and overflows for
// long files.
double BinomialTerm(double n, double k, double p) {
    return std::exp(std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1) + k * std::log(p) +
                    (n - k) * std::log1p(-p));
}

}  // namespace

// The chance that a forecaster hitting each day with chance p scores at least `hits` of `called`.
// Hits of 0 or less are sure, and more than `called` are impossible.
double ChanceOfAtLeast(int hits, int called, double p) {
    if (hits <= 0) return 1.0;
    if (hits > called || p <= 0) return 0.0;
    if (p >= 1) return 1.0;
    // Summed from the term nearest the middle outwards, each term from the
    // one before, until they no longer change the sum: the terms beyond are
    // smaller still. Below the middle, the chance is one less the lower tail.
    const double n = called;
    const bool upper = hits > n * p;
    // Above the mean, the upper tail starts at hits itself. Below it, the lower tail starts at
    // hits - 1 and is taken from 1. For 3 of 4 at p = 0.5, the terms 0.25 and 0.0625 give 0.3125;
    // for 1 of 4, the term 0.0625 gives 0.9375.
    double k = upper ? hits : hits - 1;
    double term = BinomialTerm(n, k, p);
    const double odds = p / (1 - p);
    double tail = 0.0;
    while (term > 0 && k >= 0 && k <= n) {
        const double before = tail;
        tail += term;
        if (tail == before) break;
        // Neighbouring terms differ by C(n, k+1) / C(n, k) = (n - k) / (k + 1) going up, times the
        // odds, and by its inverse over the odds going down.
        term *= upper ? (n - k) / (k + 1) * odds : k / (n - k + 1) / odds;
        k += upper ? 1 : -1;
    }
    return std::clamp(upper ? tail : 1.0 - tail, 0.0, 1.0);
}

double BlindHitRatio(int called_up, int rose, int called) {
    // With no called days there is nothing to weigh, and a coin's half is given.
    if (called == 0) return 0.5;
    const double q = static_cast<double>(called_up) / called;
    const double r = static_cast<double>(rose) / called;
    // A forecaster calling up on a share q of days at random, apart from the share r that rose,
    // hits q r + (1 - q)(1 - r): q = 0.7 and r = 0.6 give 0.42 + 0.12 = 0.54.
    return q * r + (1 - q) * (1 - r);
}

void ChanceCount::Add(const Report& report) {
    if (report.called == 0) return;
    ++of;
    below += BlindChance(report) < 0.05;
}

double BlindChance(const Report& report) {
    if (report.called == 0) return 1.0;
    return ChanceOfAtLeast(report.hits, report.called, BlindHitRatio(report.called_up, report.rose, report.called));
}

std::pair<double, double> WilsonInterval(int hits, int called) {
    if (called == 0) return {0.0, 1.0};
    constexpr double z = 1.96;
    const double n = called;
    const double p = hits / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

Chances ChancesAlone(const Report& report) {
    if (report.called == 0) return {};
    const double p = BlindHitRatio(report.called_up, report.rose, report.called);
    const double above = ChanceOfAtLeast(report.hits, report.called, p);
    // At most as well: one less the chance of doing better.
    const double below = std::clamp(1.0 - ChanceOfAtLeast(report.hits + 1, report.called, p), 0.0, 1.0);
    return {above, above, below, below};
}

std::vector<double> AdjustedChances(std::span<const double> chances) {
    const std::size_t m = chances.size();
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return chances[a] < chances[b]; });
    std::vector<double> adjusted(m);
    double least = 1.0;
    // From the largest rank down, each chance times m over its rank is held to the least seen so
    // far, never below the chance itself. For 0.01, 0.04 and 0.03, ranks 3, 2 and 1 give 0.04,
    // min(0.04, 0.045) = 0.04 and 0.03.
    for (std::size_t rank = m; rank > 0; --rank) {
        const std::size_t i = order[rank - 1];
        least = std::min(least, chances[i] * static_cast<double>(m) / static_cast<double>(rank));
        adjusted[i] = std::max(least, chances[i]);
    }
    return adjusted;
}

std::vector<Chances> ChancesTogether(std::span<const Report* const> reports) {
    std::vector<Chances> chances;
    chances.reserve(reports.size());
    std::vector<double> above, below;
    for (const Report* report : reports) {
        chances.push_back(ChancesAlone(*report));
        // Stocks without called days keep what ChancesAlone gave them and do not raise m for the
        // others. The second loop skips the same ones, so adjusted chances match back by position.
        if (report->called == 0) continue;
        above.push_back(chances.back().above);
        below.push_back(chances.back().below);
    }
    const std::vector<double> above_adjusted = AdjustedChances(above);
    const std::vector<double> below_adjusted = AdjustedChances(below);
    std::size_t judged = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (reports[i]->called == 0) continue;
        chances[i].above_adjusted = above_adjusted[judged];
        chances[i].below_adjusted = below_adjusted[judged];
        ++judged;
    }
    return chances;
}

Conclusion ConclusionOf(const Report& report, const Chances& chances) {
    if (report.called < 30) return Conclusion::kTooFew;
    const double ratio = static_cast<double>(report.hits) / report.called;
    const bool beats_always_up = report.hits > report.rose;
    const bool beats_like_today =
        report.moved == 0 || ratio > static_cast<double>(report.moved_alike) / report.moved;
    // Better is tested first and needs all three. Worse needs only the adjusted chance of doing at
    // most as well.
    if (chances.above_adjusted < 0.05 && beats_always_up && beats_like_today) return Conclusion::kBetter;
    if (chances.below_adjusted < 0.05) return Conclusion::kWorse;
    return Conclusion::kLikeChance;
}

Conclusion ConclusionOf(const Report& report) { return ConclusionOf(report, ChancesAlone(report)); }

namespace {

// Each conclusion as scripts, reports and lists say it, in the enum's order.
struct ConclusionTexts {
    Conclusion conclusion;
    std::string_view key;
    std::string_view sentence;
    std::string_view words;
};
constexpr ConclusionTexts kConclusions[] = {
    {Conclusion::kTooFew, "too_few", "判定が30回に満たず、まだ何とも言えません", "まだ言えない"},
    {Conclusion::kBetter, "better",
     "当てずっぽうの予想ではまず出ないほどよく当たり、常に上げとも前日と同じ向きとも比べて当たっています",
     "偶然より当たる"},
    {Conclusion::kWorse, "worse", "当てずっぽうの予想よりはっきり外れています", "偶然より外れる"},
    {Conclusion::kLikeChance, "like_chance", "当てずっぽうの予想と区別できません", "偶然と変わらない"},
};
constexpr bool InEnumOrder() {
    for (std::size_t i = 0; i < std::size(kConclusions); ++i) {
        if (kConclusions[i].conclusion != static_cast<Conclusion>(i)) return false;
    }
    return true;
}
// Keeps TextsOf's indexing by the enum's value right: a row out of place fails to compile.
static_assert(InEnumOrder());

const ConclusionTexts& TextsOf(Conclusion conclusion) { return kConclusions[static_cast<std::size_t>(conclusion)]; }

}  // namespace

std::string_view ConclusionKey(Conclusion conclusion) { return TextsOf(conclusion).key; }
std::string_view ConclusionSentence(Conclusion conclusion) { return TextsOf(conclusion).sentence; }
std::string_view ConclusionWords(Conclusion conclusion) { return TextsOf(conclusion).words; }

}  // namespace backtest
