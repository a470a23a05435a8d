#pragma once

// The backtest's reports as one JSON document, for scripts.

#include <memory>
#include <string>
#include <vector>

#include "backtest/report_writer.h"

namespace backtest {

// One document with "reports", then "pooled" when there are several, then
// "faults". Ratios are fractions from 0 to 1, and null when nothing was
// called or they cannot be computed; dates YYYY-MM-DD, verdicts their
// Japanese texts; "splits" (the latest few, each its date and ratio, "1:5")
// and "split_count" only where the counts were put right for any; names and
// codes whole, with bytes that are not UTF-8 as
// U+FFFD. A file name that is not UTF-8 also comes exactly, as the hex of
// its bytes in "file_bytes".
std::unique_ptr<ReportWriter> MakeJsonReportWriter(ReportWriter::Out out);

// The stocks as a list (stock_list.h) in JSON: an array, an object a stock
// with the keys the report uses (code, name, file, file_bytes, last_date,
// hits, called, hit_ratio, hit_interval, conclusion) and close, verdict,
// verdict_days, verdict_hits and verdict_called (both null after a verdict
// of no change, which calls no way), and as the report has them, where they
// apply, splits, split_count and rows_a_week_apart. Faults are left to
// standard error.
std::unique_ptr<ReportWriter> MakeJsonListWriter(ReportWriter::Out out);

// The whole document at once, for a few reports.
std::string JsonReports(const std::vector<NamedReport>& reports, const std::vector<NamedFault>& faults);

}  // namespace backtest
