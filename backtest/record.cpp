#include "backtest/record.h"

#include "forecast/forecast.h"

namespace backtest {
namespace {

// The score of a verdict sentence, found among forecast::kVerdicts.
std::optional<std::int32_t> ScoreOfVerdict(std::string_view verdict) {
    for (const forecast::Verdict& known : forecast::kVerdicts) {
        if (known.text == verdict) return known.score;
    }
    return std::nullopt;
}

}  // namespace

Record RecordOf(const Report& report) {
    Record record;
    record.last_date = report.last_date;
    record.hits = {report.hits, report.called};
    record.hit_interval = WilsonInterval(report.hits, report.called);
    record.always_up = {report.rose, report.called};
    record.like_today = {report.moved_alike, report.moved};
    record.conclusion = ConclusionOf(report);
    if (!report.latest) return record;
    // The latest "verdict" may be the engine's word that a sum is too large.
    const std::optional<std::int32_t> score = ScoreOfVerdict(*report.latest);
    if (!score) return record;
    record.verdict = *report.latest;
    const VerdictCounts counts = CountsByVerdict(report)[forecast::VerdictIndex(*score)];
    record.after_verdict = counts;
    if (*score != 0) record.verdict_hits = Share{*score < 0 ? counts.fell : counts.rose, counts.rose + counts.fell};
    return record;
}

}  // namespace backtest
