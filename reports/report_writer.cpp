/*
 * Computes what every format needs across all reports: the pool, the count of chances below 5
 * percent and each report's chances judged together. It then drives a writer's Take for each
 * report in order, then Finish.
 */
#include "reports/report_writer.h"

namespace backtest {

Report PoolOf(std::span<const NamedReport> reports) {
    Report pooled;
    for (const NamedReport& named : reports) AddToPool(pooled, named.report);
    return pooled;
}

ChanceCount CountChancesBelow5Percent(std::span<const NamedReport> reports) {
    ChanceCount count;
    for (const NamedReport& named : reports) count.Add(named.report);
    return count;
}

std::vector<Chances> ChancesOf(std::span<const NamedReport> reports) {
    std::vector<const Report*> counted;
    counted.reserve(reports.size());
    for (const NamedReport& named : reports) counted.push_back(&named.report);
    return ChancesTogether(counted);
}

void ReportWriter::Write(std::span<const NamedReport> reports) {
    pooled_ = PoolOf(reports);
    count_ = CountChancesBelow5Percent(reports);
    report_count_ = reports.size();
    // Chances are worked out for all reports before the first Take, since each depends on the
    // others; chances[i] goes with reports[i].
    const std::vector<Chances> chances = ChancesOf(reports);
    for (std::size_t i = 0; i < reports.size(); ++i) Take(reports[i], chances[i], i);
    Finish();
}

}  // namespace backtest
