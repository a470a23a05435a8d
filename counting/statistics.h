#pragma once

// What a backtest's counts come to: many reports pooled into one, the chance
// that a blind forecaster does as well, the hit ratio's interval and the
// conclusion in plain words.

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "counting/report.h"

namespace backtest {

// What followed each verdict, in the order of forecast::kVerdicts: the
// counts of every score that gives that verdict, added up.
std::array<VerdictCounts, forecast::kVerdicts.size()> CountsByVerdict(const Report& report);

// The reports of many stocks as one: the counts added up, the period from
// the earliest day to the latest, no latest verdict. A pool starts as
// Report{}.
void AddToPool(Report& pooled, const Report& report);

// The mean of the sums of moves after a verdict, as 値動き gives it; none
// when there were no days or the mean is beyond the double range (a close
// of 1e-300 followed by one of 1e300), in the text and the JSON alike.
std::optional<double> MeanMove(double sum, int days);

// The chance that a forecaster with no information, calling rises on the
// same share of the days as the rules did, is right at least as often: the
// binomial tail at p = q·r + (1 - q)(1 - r), q the rules' share of rising
// calls, r the share of rises. 1 when nothing was called.
double BlindChance(const Report& report);

// The hit ratio that forecaster expects: q·r + (1 - q)(1 - r), with q =
// called_up / called and r = rose / called; 0.5 when nothing was called.
double BlindHitRatio(int called_up, int rose, int called);

// P(X >= hits) for X binomial with `called` trials of chance `p`.
double ChanceOfAtLeast(int hits, int called, double p = 0.5);

// The 95 % Wilson score interval of hits / called (z = 1.96).
std::pair<double, double> WilsonInterval(int hits, int called);

// How many reports had a chance below 5 %, of those that called any day.
struct ChanceCount {
    int below = 0;
    int of = 0;
    double expected() const { return 0.05 * of; }
    void Add(const Report& report);
};

// How likely a blind forecaster (as BlindChance has it) is to hit at least
// as often as the rules (`above`) and at most as often (`below`), and the
// same once allowed for the other stocks judged with this one: each
// direction's chances over those stocks adjusted by the Benjamini-Hochberg
// step-up, never below the chance itself and at most 1. Luck alone gives one
// stock in twenty a chance below 5 %; among stocks with no skill at all, an
// adjusted one below 5 % comes up in about one list in twenty. Alone, a
// stock's adjusted chances are its chances.
struct Chances {
    double above = 1;
    double above_adjusted = 1;
    double below = 1;
    double below_adjusted = 1;
};
Chances ChancesAlone(const Report& report);

// The chances of each report, judged together with the others that called
// any day; a report that called none has all four at 1. In the order given.
std::vector<Chances> ChancesTogether(std::span<const Report* const> reports);

// The Benjamini-Hochberg adjusted figures of `chances`, in their order: the
// least over j >= i of m / j times the j-th smallest, at most 1.
std::vector<double> AdjustedChances(std::span<const double> chances);

// What a report comes to, in plain words: too few days called to say
// (fewer than 30); better than chance (an adjusted `above` below 5 %) and
// than both yardsticks, 常に上げ and 前日と同じ向き; worse than chance (an
// adjusted `below` below 5 %); or not to be told from chance. Without
// chances, the report is judged alone.
enum class Conclusion { kTooFew, kBetter, kWorse, kLikeChance };
Conclusion ConclusionOf(const Report& report, const Chances& chances);
Conclusion ConclusionOf(const Report& report);
std::string_view ConclusionKey(Conclusion conclusion);       // too_few, better, worse, like_chance
std::string_view ConclusionSentence(Conclusion conclusion);  // Japanese, one sentence
std::string_view ConclusionWords(Conclusion conclusion);     // Japanese, a few words, as a list's column has room for

}  // namespace backtest
