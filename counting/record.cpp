/*
 * Builds the Record a view shows from a Report: the overall hits with their Wilson interval, the
 * always-up and like-today yardsticks, and the conclusion from the chances given or from the
 * stock's own. Where the latest forecast has a score, it adds the verdict and what followed that
 * verdict on earlier days.
 */
#include "counting/record.h"

#include "forecast/forecast.h"

namespace backtest {

Record RecordOf(const Report& report) { return RecordOf(report, ChancesAlone(report)); }

Record RecordOf(const Report& report, const Chances& chances) {
    Record record;
    record.last_date = report.last_date;
    record.hits = {report.hits, report.called};
    record.hit_interval = WilsonInterval(report.hits, report.called);
    record.always_up = {report.rose, report.called};
    record.like_today = {report.moved_alike, report.moved};
    record.conclusion = ConclusionOf(report, chances);
    // A number too large to forecast from gives no verdict to keep a record of.
    if (!report.latest || !report.latest->score) return record;
    const std::size_t verdict = forecast::VerdictIndex(*report.latest->score);
    record.verdict = forecast::kVerdicts[verdict].text;
    record.verdict_score = forecast::kVerdicts[verdict].score;
    const VerdictCounts counts = CountsByVerdict(report)[verdict];
    record.after_verdict = counts;
    // A verdict scored 0 calls no way, so verdict_hits stays empty. A falling verdict counts falls
    // as its hits, out of the days that rose or fell, with unchanged days left out.
    if (record.verdict_score != 0) {
        record.verdict_hits = Share{record.verdict_score < 0 ? counts.fell : counts.rose, counts.rose + counts.fell};
    }
    return record;
}

}  // namespace backtest
