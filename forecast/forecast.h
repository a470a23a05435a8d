#pragma once

// The forecast engine: six hand-typed entries in, six plain numbers and a
// one-line verdict out. Standard library only; nothing here depends on the
// locale, keeps state between calls or touches any I/O.
//
// Texts are UTF-8. Bytes that are not valid UTF-8 are never rejected: they
// simply end a number like any other character that cannot continue it.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "forecast/rule_table.h"

namespace forecast {

struct ForecastEntries {
    std::array<std::string, kDays> owarine;   // closing prices
    std::array<std::string, kDays> dekidaka;  // volumes
};

// Shown in place of a verdict when a number cannot be held in a double.
inline constexpr std::string_view kTooLargeMessage =
    "数値が大きすぎるため予想できません";

// Reads the number at the start of `text`; whatever follows it is ignored.
//
// Accepted, after leading blanks (space, tab, CR, LF, VT, FF, U+00A0, U+3000):
// an optional sign, an optional yen sign (¥ U+00A5 or ￥ U+FFE5, so "-¥5"
// reads -5), decimal digits with at most one '.', and an optional exponent ('e' or 'E', an optional sign, at least one digit). The full-width
// forms an input method types (０-９ ． ＋ － ｅ Ｅ ，) and the minus sign U+2212
// read like their ASCII twins. In the integer part a comma followed by exactly
// three digits (and no fourth) groups thousands and is skipped: "1,200" reads
// 1200, while "1,23" and "1,2345" read 1. A number may end in 千, 万 or 億,
// blanks before it allowed, as Japanese quote pages write large figures:
// "1,134万" reads 11340000 and "1.2億" 120000000, rounded once from the exact
// decimal.
//
// Text that does not begin with a number (the empty text, "abc", ".", "-",
// "0x1A", "inf", "nan") reads as 0, and so does a magnitude too small for a
// double. Negative zero reads as 0.
//
// Returns nullopt only when the magnitude is too large for a double
// ("1e400"). Time is linear in the length of the text.
std::optional<double> ReadNumber(std::string_view text);

// ReadNumber's reading, and where the number ends: `end` counts the bytes
// read, leading blanks included, and is 0 when the text does not begin with
// a number (the value is then 0). For texts that must hold a number and
// nothing else, such as the cells of a price file.
struct NumberPrefix {
    std::optional<double> value;  // nullopt: too large for a double
    std::size_t end;
};
NumberPrefix ReadNumberPrefix(std::string_view text);

// Whether `text` holds nothing but the blanks ReadNumber skips (or nothing).
bool IsBlank(std::string_view text);

// Writes a finite value as the shortest text that ReadNumber reads back to the
// same double: fixed notation for magnitudes from 1e-6 up to below 1e21
// ("1000000", "0.000001"), scientific otherwise ("1e+21", "1.5e-07"). No
// grouping, no trailing zeros, "-" only in front of values below zero, so
// negative zero is written "0".
std::string FormatNumber(double value);

struct EntryValues {
    std::array<double, kDays> closes;   // C0, C1, C2
    std::array<double, kDays> volumes;  // V0, V1, V2
};

// Rewrites the entries in the order owarine(0), dekidaka(0), owarine(1), ...
// as FormatNumber(ReadNumber(entry)) and returns the values read back from the
// rewritten texts. An entry whose number is too large for a double is left
// exactly as typed; the others are still rewritten, and the result is nullopt.
std::optional<EntryValues> NormalizeEntries(ForecastEntries& entries);

inline constexpr int kRuleCount = static_cast<int>(std::size(kRules));

// The range of the score, from the weights alone: every rule against a rise
// holding at once, or every rule for one. (Rules that exclude each other may
// keep the scores seen within it; none falls outside.) Tables by score are
// kScoreCount long and indexed by ScoreIndex.
inline constexpr std::int32_t kMinScore = [] {
    std::int32_t sum = 0;
    for (const Rule& rule : kRules) sum += rule.weight < 0 ? rule.weight : 0;
    return sum;
}();
inline constexpr std::int32_t kMaxScore = [] {
    std::int32_t sum = 0;
    for (const Rule& rule : kRules) sum += rule.weight > 0 ? rule.weight : 0;
    return sum;
}();
inline constexpr std::size_t kScoreCount = static_cast<std::size_t>(kMaxScore - kMinScore + 1);

// A score's place in a table by score; `score` must lie in the range.
constexpr std::size_t ScoreIndex(std::int32_t score) { return static_cast<std::size_t>(score - kMinScore); }

// Which of the rules held: held[n - 1] for rule n (kRules[n - 1]).
struct HeldRules {
    std::array<bool, kRuleCount> held{};
};

// A rule's weight as the explanations write it, with its sign: "+1", "-1".
std::string WeightText(std::int32_t weight);

// Evaluates every rule once: which of them held. ScoreOf sums their weights
// into the score; ComputeScore does both.
HeldRules EvaluateRules(const EntryValues& values, double close_mean, double volume_mean);

// The sum of the weights of the rules that held, from kMinScore to kMaxScore.
std::int32_t ScoreOf(const HeldRules& rules);

// The score alone, as ScoreOf(EvaluateRules(...)) gives it.
std::int32_t ComputeScore(const EntryValues& values, double close_mean,
                          double volume_mean);

// The three-day means of the closes and of the volumes, each summed in day
// order as RunForecast sums them; none when a sum or a mean cannot be held
// in a double, for no verdict is computed from an infinity.
struct ThreeDayMeans {
    double close;
    double volume;
};
// Summed in day order, ((0 + X0) + X1) + X2: double addition is not
// associative, and the rules compare means formed in exactly this order.
// Inline: a backtest takes it for every day it reads.
inline std::optional<ThreeDayMeans> MeansOf(const EntryValues& values) {
    static_assert(kDays == 3);
    const double close_mean = ((0.0 + values.closes[0]) + values.closes[1]) + values.closes[2];
    const double volume_mean = ((0.0 + values.volumes[0]) + values.volumes[1]) + values.volumes[2];
    if (!std::isfinite(close_mean / kDays) || !std::isfinite(volume_mean / kDays)) return std::nullopt;
    return ThreeDayMeans{close_mean / kDays, volume_mean / kDays};
}

// The verdict sentences, from a likely fall (score -2) to a likely rise (+2).
struct Verdict {
    std::int32_t score;
    std::string_view text;
};
inline constexpr std::array<Verdict, 5> kVerdicts = {{
    {-2, "明日は下げる確率が高いでしょう"},
    {-1, "明日は下げる可能性があります"},
    {0, "明日は大きな変化はないでしょう"},
    {+1, "明日は上げる可能性があります"},
    {+2, "明日は上がる確率が高いでしょう"},
}};

// The place in kVerdicts of a score's verdict: a score beyond -2 or +2 gets
// the verdict of the nearest end.
std::size_t VerdictIndex(std::int32_t score);

// The verdict sentence for a score, kVerdicts[VerdictIndex(score)].text.
std::string_view VerdictFor(std::int32_t score);

struct ForecastResult {
    std::string_view text;  // a verdict sentence, or kTooLargeMessage
    bool has_verdict;       // false when text is kTooLargeMessage
    HeldRules rules;        // the rules behind the verdict; none without one
};

// The whole forecast: normalises the entries in place, forms the three-day
// means and returns the verdict. When an entry, a sum or a mean cannot be held
// in a double, returns kTooLargeMessage instead; never computes a verdict from
// an infinity.
ForecastResult RunForecast(ForecastEntries& entries);

// RunForecast in two halves, for callers that forecast from the same entries
// many times (a backtest sees each day three times): the value the rules see
// for one entry, read back from its rewritten text as NormalizeEntries does
// (nullopt when too large to hold), and the forecast from such values.
// RunForecast is NormalizeEntries followed by ForecastFromValues.
std::optional<double> RuleValue(std::string_view entry);
ForecastResult ForecastFromValues(const EntryValues& values);

}  // namespace forecast
