#pragma once

// The reports of a backtest over many files and stocks, as people and
// scripts read them: tab-separated lines, or one JSON document.

#include <optional>
#include <string>
#include <vector>

#include "backtest.h"

namespace backtest {

struct NamedReport {
    std::string file;
    std::optional<std::string> code;  // none for a file without a code column
    Report report;
};

// A file, or one stock of a file, that could not be backtested.
struct NamedFault {
    std::string file;
    std::optional<std::string> code;
    std::size_t line;  // 0: no line
    std::string what;
};

// The reports added up, as Pool does.
Report PoolOf(const std::vector<NamedReport>& reports);

// How many reports had a chance below 5 %, of those that called any day.
struct ChanceCount {
    int below = 0;
    int of = 0;
    double expected() const { return 0.05 * of; }
};
ChanceCount CountChancesBelow5Percent(const std::vector<NamedReport>& reports);

// One file without a code column: its report alone, as it always was. Else
// each report under 「ファイル	NAME[	CODE]」, and with more than one the pooled
// report under 「合計」, then 「偶然5%未満	K	M	E」.
std::string FormatReports(const std::vector<NamedReport>& reports);

// The same as one JSON document: "reports", "pooled" when there are several,
// and "faults". Ratios are fractions from 0 to 1 (null when nothing was
// called), dates YYYY-MM-DD, verdicts their Japanese texts.
std::string JsonReports(const std::vector<NamedReport>& reports, const std::vector<NamedFault>& faults);

}  // namespace backtest
