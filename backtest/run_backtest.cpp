#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "backtest.h"
#include "forecast.h"

namespace backtest {
namespace {

// RunForecast's verdict on the entries of the day at `today` and the two
// days before it.
forecast::ForecastResult ForecastFor(TradingDays::const_iterator today) {
    forecast::EntryValues values{};
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        const TradingDay& entry = *(today - static_cast<std::ptrdiff_t>(day));
        values.closes[day] = entry.close;
        values.volumes[day] = entry.volume;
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

Report RunBacktest(const TradingDays& days) {
    Report report;
    report.first_date = days.front().date;
    report.last_date = days.back().date;
    for (auto today = days.begin() + 2; today + 1 != days.end(); ++today) {
        const forecast::ForecastResult result = ForecastFor(today);
        if (!result.has_verdict) continue;
        const std::int32_t score = forecast::ScoreOf(result.rules);
        VerdictCounts& counts = report.by_score[static_cast<std::size_t>(score + 2)];
        const double now = today->close;
        const double next = (today + 1)->close;
        ++counts.days;
        if (next > now) ++counts.rose;
        if (next < now) ++counts.fell;
        if (next == now) ++counts.unchanged;
        if (score != 0 && next != now) {
            ++report.called;
            if ((score < 0) == (next < now)) ++report.hits;
        }
    }
    report.latest = ForecastFor(days.end() - 1).text;
    return report;
}

namespace {

// C(n, k) / 2^n, in logarithms: it under- and overflows for long files.
double BinomialTerm(double n, double k) {
    return std::exp(std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1) - n * std::log(2.0));
}

}  // namespace

double ChanceOfAtLeast(int hits, int called) {
    if (hits <= 0) return 1.0;
    if (hits > called) return 0.0;
    // Summed from the term nearest the middle outwards, each term from the
    // one before, until they no longer change the sum: the terms beyond are
    // smaller still. Below the middle, the chance is one less the lower tail.
    const double n = called;
    const bool upper = 2 * hits > called;
    double k = upper ? hits : hits - 1;
    double term = BinomialTerm(n, k);
    double tail = 0.0;
    while (term > 0 && k >= 0 && k <= n) {
        const double before = tail;
        tail += term;
        if (tail == before) break;
        term *= upper ? (n - k) / (k + 1) : k / (n - k + 1);
        k += upper ? 1 : -1;
    }
    return std::clamp(upper ? tail : 1.0 - tail, 0.0, 1.0);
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
