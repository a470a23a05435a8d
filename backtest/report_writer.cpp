/*
 * Builds the pool and the count of reports whose chance is below 5% for callers that hold every
 * report at once. Also gives ReportWriter its choice of writer by format. Add is shared by every
 * writer: it pools and counts the report, hands it to the subclass's Take, and only then counts it
 * as taken.
 */
#include "backtest/report_writer.h"

#include "backtest/report_json.h"
#include "backtest/report_text.h"
#include "backtest/stock_list.h"

namespace backtest {

Report PoolOf(const std::vector<NamedReport>& reports) {
    Report pooled;
    for (const NamedReport& named : reports) AddToPool(pooled, named.report);
    return pooled;
}

ChanceCount CountChancesBelow5Percent(const std::vector<NamedReport>& reports) {
    ChanceCount count;
    for (const NamedReport& named : reports) count.Add(named.report);
    return count;
}

std::unique_ptr<ReportWriter> ReportWriter::Make(Format format, Out out) {
    switch (format) {
        case Format::kText: return MakeTextReportWriter(std::move(out));
        case Format::kJson: return MakeJsonReportWriter(std::move(out));
        case Format::kTextList: return MakeTextListWriter(std::move(out));
        case Format::kJsonList: return MakeJsonListWriter(std::move(out));
    }
    // Reached only for a value outside the four formats.
    return nullptr;
}

void ReportWriter::Add(const NamedReport& named) {
    AddToPool(pooled_, named.report);
    count_.Add(named.report);
    Take(named);
    ++reports_;
}

}  // namespace backtest
