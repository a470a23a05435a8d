/*
 * Turns typed forecast entries into a verdict. Each close and volume text is rewritten by
 * FormatNumber and read back, so the rules see the value the shown text reads as. The rules are
 * then evaluated against the means MeansOf gives, the weights of those that hold are summed into a
 * score, and the score picks a verdict. RunForecast starts from text and ForecastFromValues from
 * values already read; both give kTooLargeMessage when a number or mean cannot be held.
 */
#include <algorithm>
#include <cmath>

#include "forecast/forecast.h"

namespace forecast {
namespace {

// Returns the value read back from the rewritten text, or nullopt (and leaves
// the text as typed) when its number is too large to hold.
std::optional<double> NormalizeEntry(std::string& entry) {
    const std::optional<double> value = ReadNumber(entry);
    if (!value) return std::nullopt;
    entry = FormatNumber(*value);
    // Read back so the value returned is the one the rewritten text reads as, not the one first
    // typed.
    return ReadNumber(entry);
}

}  // namespace

std::optional<EntryValues> NormalizeEntries(ForecastEntries& entries) {
    EntryValues values{};
    bool all_held = true;
    // Every day is rewritten even after a failure; days that fail store 0, but the whole result is
    // then empty.
    for (int day = 0; day < kDays; ++day) {
        const auto i = static_cast<std::size_t>(day);
        const std::optional<double> close = NormalizeEntry(entries.owarine[i]);
        const std::optional<double> volume = NormalizeEntry(entries.dekidaka[i]);
        all_held = all_held && close && volume;
        values.closes[i] = close.value_or(0.0);
        values.volumes[i] = volume.value_or(0.0);
    }
    if (!all_held) return std::nullopt;
    return values;
}

HeldRules EvaluateRules(const EntryValues& values, double close_mean, double volume_mean) {
    const RuleInputs inputs{values.closes, values.volumes, close_mean, volume_mean};
    HeldRules rules;
    // held[i] records kRules[i], so the two are indexed alike.
    for (std::size_t rule = 0; rule < rules.held.size(); ++rule) rules.held[rule] = kRules[rule].holds(inputs);
    return rules;
}

std::string WeightText(std::int32_t weight) {
    std::string text = std::to_string(weight);
    // Positive weights get a sign, 3 giving "+3"; zero stays "0" and negatives keep their own "-".
    if (weight > 0) text.insert(text.begin(), '+');
    return text;
}

std::int32_t ScoreOf(const HeldRules& rules) {
    std::int32_t score = 0;
    for (std::size_t rule = 0; rule < rules.held.size(); ++rule) {
        if (rules.held[rule]) score += kRules[rule].weight;
    }
    return score;
}

std::int32_t ComputeScore(const EntryValues& values, double close_mean, double volume_mean) {
    return ScoreOf(EvaluateRules(values, close_mean, volume_mean));
}

std::size_t VerdictIndex(std::int32_t score) {
    // Scores beyond either end of kVerdicts take the end verdict; the index counts from the first
    // verdict's score.
    return static_cast<std::size_t>(std::clamp(score, kVerdicts.front().score, kVerdicts.back().score) -
                                    kVerdicts.front().score);
}

std::string_view VerdictFor(std::int32_t score) { return kVerdicts[VerdictIndex(score)].text; }

std::optional<double> RuleValue(std::string_view entry) {
    const std::optional<double> value = ReadNumber(entry);
    if (!value) return std::nullopt;
    // The same read, rewrite and read back as NormalizeEntry, without changing the text.
    return ReadNumber(FormatNumber(*value));
}

ForecastResult ForecastFromValues(const EntryValues& values) {
    const std::optional<ThreeDayMeans> means = MeansOf(values);
    // Means out of range give the message, a false flag and no held rules.
    if (!means) return {kTooLargeMessage, false, {}};
    const HeldRules rules = EvaluateRules(values, means->close, means->volume);
    return {VerdictFor(ScoreOf(rules)), true, rules};
}

ForecastResult RunForecast(ForecastEntries& entries) {
    const std::optional<EntryValues> values = NormalizeEntries(entries);
    if (!values) return {kTooLargeMessage, false, {}};
    return ForecastFromValues(*values);
}

}  // namespace forecast
