/*
 * Splits the six entry texts by day into closes and volumes, lets RunForecast rewrite them in
 * place, and compares each against what was typed to mark which entries changed. The verdict text
 * always comes back; the held rules only when there is a verdict.
 */
#include "main_window/forecast_click.h"

#include "forecast/forecast.h"

namespace {

std::string RulesThatHeld(const forecast::HeldRules& rules) {
    std::string lines;
    for (std::size_t rule = 0; rule < rules.held.size(); ++rule) {
        if (!rules.held[rule]) continue;
        if (!lines.empty()) lines += '\n';
        // Rule numbers are shown from one, so held[0] reads 規則1.
        lines += "規則" + std::to_string(rule + 1) + "　" + forecast::WeightText(forecast::kRules[rule].weight) + "　";
        lines.append(forecast::kRules[rule].meaning);
    }
    return lines.empty() ? "当てはまる規則はありません" : lines;
}

}  // namespace

ForecastClick OnForecastClick(const std::array<std::string, 6>& entries) {
    forecast::ForecastEntries texts;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        // Even indices are closes and odd ones volumes, so entries[3] is yesterday's volume.
        texts.owarine[day] = entries[2 * day];
        texts.dekidaka[day] = entries[2 * day + 1];
    }
    const forecast::ForecastResult result = forecast::RunForecast(texts);
    ForecastClick click;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        // An unchanged entry stays nullopt.
        if (texts.owarine[day] != entries[2 * day]) click.rewritten[2 * day] = texts.owarine[day];
        if (texts.dekidaka[day] != entries[2 * day + 1]) click.rewritten[2 * day + 1] = texts.dekidaka[day];
    }
    click.verdict = result.text;
    if (result.has_verdict) click.why = RulesThatHeld(result.rules);
    return click;
}
