#include "reports/report_writer.h"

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

void ReportWriter::Add(const NamedReport& named) {
    AddToPool(pooled_, named.report);
    count_.Add(named.report);
    Take(named);
    ++reports_;
}

}  // namespace backtest
