#include <cmath>
#include <cstdio>
#include <optional>

#include "backtest.h"
#include "forecast.h"

namespace backtest {
namespace {

// What the rules see of each day's close and volume, worked out once per day
// rather than once for each of the three forecasts that use it.
struct RuleValues {
    std::optional<double> close;
    std::optional<double> volume;
};

std::vector<RuleValues> RuleValuesOf(const std::vector<TradingDay>& days) {
    std::vector<RuleValues> values;
    values.reserve(days.size());
    for (const TradingDay& day : days) {
        values.push_back({forecast::RuleValue(day.close), forecast::RuleValue(day.volume)});
    }
    return values;
}

// RunForecast's verdict on the entries of `today` and the two days before.
forecast::ForecastResult ForecastFor(const std::vector<RuleValues>& days, std::size_t today) {
    forecast::EntryValues values{};
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        const RuleValues& entry = days[today - day];
        if (!entry.close || !entry.volume) return {forecast::kTooLargeMessage, false, {}};
        values.closes[day] = *entry.close;
        values.volumes[day] = *entry.volume;
    }
    return forecast::ForecastFromValues(values);
}

std::string DateText(int date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

std::string Percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", fraction * 100);
    return text;
}

}  // namespace

Report RunBacktest(const std::vector<TradingDay>& days) {
    Report report;
    report.first_date = days.front().date;
    report.last_date = days.back().date;
    const std::vector<RuleValues> values = RuleValuesOf(days);
    for (std::size_t today = 2; today + 1 < days.size(); ++today) {
        const forecast::ForecastResult result = ForecastFor(values, today);
        if (!result.has_verdict) continue;
        const std::int32_t score = forecast::ScoreOf(result.rules);
        VerdictCounts& counts = report.by_score[static_cast<std::size_t>(score + 2)];
        const double now = days[today].close_value;
        const double next = days[today + 1].close_value;
        ++counts.days;
        if (next > now) ++counts.rose;
        if (next < now) ++counts.fell;
        if (next == now) ++counts.unchanged;
        if (score != 0 && next != now) {
            ++report.called;
            if ((score < 0) == (next < now)) ++report.hits;
        }
    }
    report.latest = ForecastFor(values, days.size() - 1).text;
    return report;
}

double ChanceOfAtLeast(int hits, int called) {
    // Summed in logarithms: C(n, k) / 2^n under- and overflows for long files.
    const double n = called;
    double chance = 0.0;
    for (int k = hits; k <= called; ++k) {
        chance += std::exp(std::lgamma(n + 1) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1) - n * std::log(2.0));
    }
    return std::min(chance, 1.0);
}

std::string FormatReport(const Report& report) {
    std::string out = "判定\t回数\t上昇\t下落\t変わらず\n";
    for (std::int32_t score = -2; score <= 2; ++score) {
        const VerdictCounts& counts = report.by_score[static_cast<std::size_t>(score + 2)];
        out.append(forecast::VerdictFor(score));
        for (const int count : {counts.days, counts.rose, counts.fell, counts.unchanged}) {
            out += '\t' + std::to_string(count);
        }
        out += '\n';
    }
    out += "期間\t" + DateText(report.first_date) + '\t' + DateText(report.last_date) + '\n';
    const bool any = report.called > 0;
    out += "的中\t" + std::to_string(report.hits) + '\t' + std::to_string(report.called) + '\t' +
           (any ? Percent(static_cast<double>(report.hits) / report.called) : "-") + '\n';
    // The chance that guessing at random would have done at least as well.
    const double chance = ChanceOfAtLeast(report.hits, report.called);
    out += "偶然\t" + (!any ? std::string("-") : chance < 0.001 ? std::string("0.1%未満") : Percent(chance)) + '\n';
    out += "最新の予想\t" + DateText(report.last_date) + '\t' + std::string(report.latest) + '\n';
    return out;
}

}  // namespace backtest
