/*
 * Runs the three-day forecast over a stock's trading days one at a time and counts, for each
 * verdict score, what the next close did. It then judges the counts against blind guessing and
 * writes them as text. Backtest::Add keeps the last three days in last_ and, from the fourth day
 * on, has Count score those three and compare the new day's close with the newest of them; Finish
 * adds the latest verdict. AddToPool and Pool add reports up field by field. ConclusionOf tests
 * the hits with binomial tails from ChanceOfAtLeast against the hit ratio a guesser with the same
 * mix of up and down calls would get.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>

#include "backtest.h"
#include "forecast.h"

namespace backtest {
namespace {

// The entries of three days, oldest first, as the forecast takes them.
forecast::EntryValues ValuesOf(std::span<const TradingDay, 3> days) {
    // Index 0 of the values takes the newest day, days[2], though the span itself is oldest first.
    forecast::EntryValues values{};
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        values.closes[day] = days[2 - day].close;
        values.volumes[day] = days[2 - day].volume;
    }
    return values;
}

// The score of RunForecast's verdict on those days; none where it gives no
// verdict (a sum too large). Only the score is counted, not the rules.
std::optional<std::int32_t> ScoreFor(std::span<const TradingDay, 3> days) {
    const forecast::EntryValues values = ValuesOf(days);
    const std::optional<forecast::ThreeDayMeans> means = forecast::MeansOf(values);
    // When MeansOf gives none, this window is not counted at all, not even in by_score.
    if (!means) return std::nullopt;
    return forecast::ComputeScore(values, means->close, means->volume);
}

std::string Percent(double fraction) {
    char text[32];
    // One decimal: 0.519 gives "51.9%".
    std::snprintf(text, sizeof text, "%.1f%%", fraction * 100);
    return text;
}

}  // namespace

PriceFileError TooFewDays(std::size_t days) {
    // Four days: three to give a verdict and a fourth to tell what followed it.
    return PriceFileError(0, messages::Msg("{1} trading days; a backtest needs at least 4", std::to_string(days)));
}

std::string DateText(int date) {
    char text[16];
    // The date is read as the decimal digits YYYYMMDD and split by division into year, month and
    // day.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

std::optional<Call> Backtest::Add(const TradingDay& day) {
    std::optional<Call> call;
    // first_date is set by the first day only; last_date follows every day.
    if (days_ == 0) report_.first_date = day.date;
    report_.last_date = day.date;
    // Count runs before the window moves, so it scores the three days before `day` and compares
    // `day` with the newest of them.
    if (days_ >= 3) call = Count(day);
    if (days_ < 3) {
        last_[days_] = day;
    } else {
        // From the fourth day on the oldest day drops out, which keeps last_ oldest first.
        last_[0] = last_[1];
        last_[1] = last_[2];
        last_[2] = day;
    }
    ++days_;
    return call;
}

// What the day after the last three did, after their verdict.
std::optional<Call> Backtest::Count(const TradingDay& tomorrow) {
    const std::optional<std::int32_t> scored = ScoreFor(last_);
    if (!scored) return std::nullopt;
    const std::int32_t score = *scored;
    // Scores run from -2 to 2, so score + 2 indexes by_score from 0 to 4.
    VerdictCounts& counts = report_.by_score[static_cast<std::size_t>(score + 2)];
    const double before = last_[1].close;
    const double now = last_[2].close;
    const double next = tomorrow.close;
    ++counts.days;
    if (next > now) ++counts.rose;
    if (next < now) ++counts.fell;
    if (next == now) ++counts.unchanged;
    // A close of 0 gives no relative move, so that day is left out of both move sums and their day
    // counts.
    if (now != 0) {
        const double move = std::fabs(next - now) / std::fabs(now);
        (score == 0 ? report_.move_after_no_change : report_.move_after_other) += move;
        ++(score == 0 ? report_.move_days_no_change : report_.move_days_other);
    }
    // A verdict of no change, or a next close equal to today's, is no call: it stays in by_score
    // but not in called or hits.
    if (score == 0 || next == now) return std::nullopt;
    // A call hits when its sign matches the move: score -1 followed by a lower close hits, score 2
    // followed by a lower close misses.
    const bool hit = (score < 0) == (next < now);
    ++report_.called;
    report_.hits += hit;
    // called_up and rose, both among calls only, feed BlindHitRatio; rose is also how often always
    // calling up would have hit.
    report_.called_up += score > 0;
    report_.rose += next > now;
    // Among calls after a day that moved, moved_alike counts how often tomorrow went the way today
    // went, the baseline of repeating today's direction.
    if (now != before) {
        ++report_.moved;
        report_.moved_alike += (next > now) == (now > before);
    }
    // days_ is not yet incremented here, so it is the index of `tomorrow` and days_ - 1 that of
    // the day called, last_[2]; on the fourth day that index is 2.
    return Call{days_ - 1, last_[2].date, now, hit, next > now, score > 0, now != before,
                now != before && (next > now) == (now > before)};
}

std::span<const TradingDay> Backtest::last_days() const {
    // Before three days, only the days_ slots filled so far are given.
    return std::span<const TradingDay>(last_).first(std::min<std::size_t>(days_, last_.size()));
}

Report Backtest::Finish() const {
    Report report = report_;
    // The latest verdict is on the newest three days, which have no following day to count.
    report.latest = forecast::ForecastFromValues(ValuesOf(last_)).text;
    return report;
}

Report RunBacktest(const TradingDays& days, const std::function<void(const Call&)>& on_call) {
    Backtest backtest;
    for (const TradingDay& day : days) {
        const std::optional<Call> call = backtest.Add(day);
        // on_call may be empty; then calls are only counted.
        if (call && on_call) on_call(*call);
    }
    return backtest.Finish();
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
    // A first_date of 0 marks an empty pool, which takes the report's first date rather than a
    // minimum with 0.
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
    // No days gives none rather than a division by zero; a mean whose percent is not finite gives
    // none too.
    const double mean = days == 0 ? 0 : sum / days;
    // The text shows it in percent, which must hold too.
    if (days == 0 || !std::isfinite(mean * 100)) return std::nullopt;
    return mean;
}

namespace {

// C(n, k) p^k (1 - p)^(n - k), in logarithms: it under- and overflows for
// long files.
double BinomialTerm(double n, double k, double p) {
    // lgamma keeps the binomial coefficient in logarithms, and log1p keeps log(1 - p) accurate
    // when p is small.
    return std::exp(std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1) + k * std::log(p) +
                    (n - k) * std::log1p(-p));
}

std::string Ratio(int part, int whole) {
    // A whole of 0 shows "-" instead of dividing.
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

// The chance of at least `hits` hits in `called` tries, each hitting with chance p: the upper tail
// of a binomial.
double ChanceOfAtLeast(int hits, int called, double p) {
    // Settled before summing: needing no hits is certain; more hits than calls, or a p of 0,
    // cannot happen; a p of 1 hits every time.
    if (hits <= 0) return 1.0;
    if (hits > called || p <= 0) return 0.0;
    if (p >= 1) return 1.0;
    // Summed from the term nearest the middle outwards, each term from the
    // one before, until they no longer change the sum: the terms beyond are
    // smaller still. Below the middle, the chance is one less the lower tail.
    const double n = called;
    // Example: 3 hits of 4 at p 0.5 lies above n p = 2, so the sum starts at k = 3 with 0.25, adds
    // 0.0625 for k = 4, and stops when the next term is 0, giving 0.3125.
    const bool upper = hits > n * p;
    double k = upper ? hits : hits - 1;
    double term = BinomialTerm(n, k, p);
    const double odds = p / (1 - p);
    double tail = 0.0;
    while (term > 0 && k >= 0 && k <= n) {
        const double before = tail;
        tail += term;
        if (tail == before) break;
        // Neighbouring terms differ by (n - k)/(k + 1) times p/(1 - p) going up, and by k/(n - k +
        // 1) over p/(1 - p) going down.
        term *= upper ? (n - k) / (k + 1) * odds : k / (n - k + 1) / odds;
        k += upper ? 1 : -1;
    }
    // Clamped because rounding in the sum, or in one less the lower tail, can step just outside 0
    // to 1.
    return std::clamp(upper ? tail : 1.0 - tail, 0.0, 1.0);
}

// The hit ratio of calling up a q share of the time without looking, when the close rose an r
// share of the time: with q 0.8 and r 0.7 it is 0.56 + 0.06 = 0.62; with no calls it is 0.5.
double BlindHitRatio(int called_up, int rose, int called) {
    if (called == 0) return 0.5;
    const double q = static_cast<double>(called_up) / called;
    const double r = static_cast<double>(rose) / called;
    return q * r + (1 - q) * (1 - r);
}

// The chance that such a blind guesser hits at least as often as the report did; 1 with no calls.
double BlindChance(const Report& report) {
    if (report.called == 0) return 1.0;
    return ChanceOfAtLeast(report.hits, report.called, BlindHitRatio(report.called_up, report.rose, report.called));
}

std::pair<double, double> WilsonInterval(int hits, int called) {
    // With no calls the interval is the whole range.
    if (called == 0) return {0.0, 1.0};
    // A 95 % Wilson score interval: its centre is pulled towards one half, and its ends are
    // clamped to 0 and 1.
    constexpr double z = 1.96;
    const double n = called;
    const double p = hits / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

Conclusion ConclusionOf(const Report& report) {
    // Under 30 calls nothing is concluded.
    if (report.called < 30) return Conclusion::kTooFew;
    const double p = BlindHitRatio(report.called_up, report.rose, report.called);
    const double ratio = static_cast<double>(report.hits) / report.called;
    // Always calling up hits on each call after which the close rose, so beating it means more
    // hits than rose.
    const bool beats_always_up = report.hits > report.rose;
    const bool beats_like_today =
        report.moved == 0 || ratio > static_cast<double>(report.moved_alike) / report.moved;
    if (BlindChance(report) < 0.05 && beats_always_up && beats_like_today) return Conclusion::kBetter;
    // At most as well: one less the chance of doing better.
    if (1.0 - ChanceOfAtLeast(report.hits + 1, report.called, p) < 0.05) return Conclusion::kWorse;
    return Conclusion::kLikeChance;
}

std::string_view ConclusionKey(Conclusion conclusion) {
    // Indexed by the enum's value, so these keys and the sentences below must stay in the enum's
    // order.
    static constexpr std::string_view kKeys[] = {"too_few", "better", "worse", "like_chance"};
    return kKeys[static_cast<std::size_t>(conclusion)];
}

std::string_view ConclusionSentence(Conclusion conclusion) {
    static constexpr std::string_view kSentences[] = {
        "判定が30回に満たず、まだ何とも言えません",
        "当てずっぽうの予想ではまず出ないほどよく当たり、常に上げとも前日と同じ向きとも比べて当たっています",
        "当てずっぽうの予想よりはっきり外れています",
        "当てずっぽうの予想と区別できません",
    };
    return kSentences[static_cast<std::size_t>(conclusion)];
}

std::string FormatReport(const Report& report) {
    return FormatFigures(report) + "見立て\t" + std::string(ConclusionSentence(ConclusionOf(report))) + '\n';
}

std::string FormatFigures(const Report& report) {
    std::string out = "判定\t回数\t上昇\t下落\t変わらず\n";
    for (std::int32_t score = -2; score <= 2; ++score) {
        const VerdictCounts& counts = report.by_score[static_cast<std::size_t>(score + 2)];
        out.append(forecast::VerdictFor(score));
        // Each verdict's row: how often it was given, then how often the next close rose, fell or
        // stayed the same.
        for (const int count : {counts.days, counts.rose, counts.fell, counts.unchanged}) {
            out += '\t' + std::to_string(count);
        }
        out += '\n';
    }
    out += "期間\t" + DateText(report.first_date) + '\t' + DateText(report.last_date) + '\n';
    out += CountLine("的中", report.hits, report.called);
    const bool any = report.called > 0;
    const auto [low, high] = WilsonInterval(report.hits, report.called);
    // Without calls both ends show "-" rather than the 0 and 1 the interval gives.
    out += "的中の幅\t" + (any ? Percent(low) + '\t' + Percent(high) : std::string("-\t-")) + '\n';
    out += CountLine("常に上げ", report.rose, report.called);
    out += CountLine("前日と同じ向き", report.moved_alike, report.moved);
    const double chance = BlindChance(report);
    // Chances under 0.001 get a fixed text for under 0.1 % instead of rounding to 0.0%.
    out += "偶然\t" + (!any ? std::string("-") : chance < 0.001 ? std::string("0.1%未満") : Percent(chance)) + '\n';
    // The first mean follows verdicts of no change, the second all others, each only over days
    // whose close was not 0.
    out += "値動き\t" + MeanMoveText(report.move_after_no_change, report.move_days_no_change) + '\t' +
           MeanMoveText(report.move_after_other, report.move_days_other) + '\n';
    // Shown only when the report has a latest verdict, dated by its last day.
    if (report.latest) out += "最新の予想\t" + DateText(report.last_date) + '\t' + std::string(*report.latest) + '\n';
    return out;
}

}  // namespace backtest
