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

std::string Percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", fraction * 100);
    return text;
}

}  // namespace

std::string DateText(int date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

Report RunBacktest(const TradingDays& days, const std::function<void(const Call&)>& on_call) {
    Report report;
    report.first_date = days.front().date;
    report.last_date = days.back().date;
    for (auto today = days.begin() + 2; today + 1 != days.end(); ++today) {
        const forecast::ForecastResult result = ForecastFor(today);
        if (!result.has_verdict) continue;
        const std::int32_t score = forecast::ScoreOf(result.rules);
        VerdictCounts& counts = report.by_score[static_cast<std::size_t>(score + 2)];
        const double before = (today - 1)->close;
        const double now = today->close;
        const double next = (today + 1)->close;
        ++counts.days;
        if (next > now) ++counts.rose;
        if (next < now) ++counts.fell;
        if (next == now) ++counts.unchanged;
        if (now != 0) {
            const double move = std::fabs(next - now) / std::fabs(now);
            (score == 0 ? report.move_after_no_change : report.move_after_other) += move;
            ++(score == 0 ? report.move_days_no_change : report.move_days_other);
        }
        if (score == 0 || next == now) continue;
        const bool hit = (score < 0) == (next < now);
        ++report.called;
        report.hits += hit;
        report.called_up += score > 0;
        report.rose += next > now;
        if (now != before) {
            ++report.moved;
            report.moved_alike += (next > now) == (now > before);
        }
        if (on_call) on_call({static_cast<std::size_t>(today - days.begin()), today->date, now, hit, next > now, score > 0});
    }
    report.latest = ForecastFor(days.end() - 1).text;
    return report;
}

void AddToPool(Report& pooled, const Report& report) {
    for (std::size_t score = 0; score < pooled.by_score.size(); ++score) {
        VerdictCounts& sum = pooled.by_score[score];
        const VerdictCounts& counts = report.by_score[score];
        sum.days += counts.days;
        sum.rose += counts.rose;
        sum.fell += counts.fell;
        sum.unchanged += counts.unchanged;
    }
    pooled.first_date = pooled.first_date == 0 ? report.first_date : std::min(pooled.first_date, report.first_date);
    pooled.last_date = std::max(pooled.last_date, report.last_date);
    pooled.called += report.called;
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

Report Pool(const std::vector<Report>& reports) {
    Report pooled;
    for (const Report& report : reports) AddToPool(pooled, report);
    return pooled;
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

std::string Ratio(int part, int whole) {
    return whole == 0 ? std::string("-") : Percent(static_cast<double>(part) / whole);
}

std::string CountLine(const char* name, int part, int whole) {
    return std::string(name) + '\t' + std::to_string(part) + '\t' + std::to_string(whole) + '\t' +
           Ratio(part, whole) + '\n';
}

std::string MeanMoveText(double sum, int days) {
    const std::optional<double> mean = MeanMove(sum, days);
    if (!mean) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", *mean * 100);
    return text;
}

}  // namespace

double ChanceOfAtLeast(int hits, int called, double p) {
    if (hits <= 0) return 1.0;
    if (hits > called || p <= 0) return 0.0;
    if (p >= 1) return 1.0;
    // Summed from the term nearest the middle outwards, each term from the
    // one before, until they no longer change the sum: the terms beyond are
    // smaller still. Below the middle, the chance is one less the lower tail.
    const double n = called;
    const bool upper = hits > n * p;
    double k = upper ? hits : hits - 1;
    double term = BinomialTerm(n, k, p);
    const double odds = p / (1 - p);
    double tail = 0.0;
    while (term > 0 && k >= 0 && k <= n) {
        const double before = tail;
        tail += term;
        if (tail == before) break;
        term *= upper ? (n - k) / (k + 1) * odds : k / (n - k + 1) / odds;
        k += upper ? 1 : -1;
    }
    return std::clamp(upper ? tail : 1.0 - tail, 0.0, 1.0);
}

double BlindHitRatio(int called_up, int rose, int called) {
    if (called == 0) return 0.5;
    const double q = static_cast<double>(called_up) / called;
    const double r = static_cast<double>(rose) / called;
    return q * r + (1 - q) * (1 - r);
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
    out += CountLine("的中", report.hits, report.called);
    const bool any = report.called > 0;
    const auto [low, high] = WilsonInterval(report.hits, report.called);
    out += "的中の幅\t" + (any ? Percent(low) + '\t' + Percent(high) : std::string("-\t-")) + '\n';
    out += CountLine("常に上げ", report.rose, report.called);
    out += CountLine("前日と同じ向き", report.moved_alike, report.moved);
    const double chance = BlindChance(report);
    out += "偶然\t" + (!any ? std::string("-") : chance < 0.001 ? std::string("0.1%未満") : Percent(chance)) + '\n';
    out += "値動き\t" + MeanMoveText(report.move_after_no_change, report.move_days_no_change) + '\t' +
           MeanMoveText(report.move_after_other, report.move_days_other) + '\n';
    if (report.latest) out += "最新の予想\t" + DateText(report.last_date) + '\t' + std::string(*report.latest) + '\n';
    return out;
}

}  // namespace backtest
