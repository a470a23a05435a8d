#pragma once

// The backtest's reports as one JSON document, for scripts.

#include <memory>
#include <string>
#include <vector>

#include "reports/report_writer.h"

namespace backtest {

// One document with "reports", then "pooled" when there are several, then
// "faults". Ratios are fractions from 0 to 1, and null when nothing was
// called or they cannot be computed; dates YYYY-MM-DD, verdicts their
// Japanese texts; "splits" (the latest few, each its date and ratio, "1:5")
// and "split_count" only where the counts were put right for any; names and
// codes whole, with bytes that are not UTF-8 as U+FFFD. A file name that is
// not UTF-8 also comes exactly, as the hex of its bytes in "file_bytes".
// Each report's "chance" and "chance_below" come with their figures adjusted
// for the reports judged with it ("chance_adjusted",
// "chance_below_adjusted"), from which its "conclusion" is judged.
std::unique_ptr<ReportWriter> MakeJsonReportWriter(ReportWriter::Out out);

// The whole document at once, for a few reports.
std::string JsonReports(const std::vector<NamedReport>& reports, const std::vector<NamedFault>& faults);

}  // namespace backtest
