#pragma once

// The backtest's report as people and scripts read it: tab-separated UTF-8
// lines, a label first.

#include <memory>
#include <string>
#include <vector>

#include "counting/report.h"
#include "counting/statistics.h"
#include "reports/report_writer.h"

namespace backtest {

// A fraction as the report writes it, "51.9%"; and part / whole so, or "-"
// when whole is 0.
std::string PercentText(double fraction);
std::string RatioText(int part, int whole);

// The report's figures as lines: a row for each verdict (判定), the period
// (期間), the splits the counts were put right for (株式分割, only where
// there were any), rows a week or more apart (行の間隔, only where most are),
// the hits (的中) with their interval (的中の幅), the yardsticks (常に
// 上げ, 前日と同じ向き), the chance (偶然), the moves (値動き) and the latest
// verdict (最新の予想). FormatReport ends them with 見立て and the sentence of
// its conclusion, judged with `chances` or alone.
std::string FormatFigures(const Report& report);
std::string FormatReport(const Report& report, const Chances& chances);
std::string FormatReport(const Report& report);

// One file without a code column gives its report alone, as it always did.
// Else each report comes under 「ファイル	NAME[	CODE]」, with the stock's name
// as a fourth field when it has one (after an empty code without), and with
// more than one the pooled report under 「合計」, then 「偶然5%未満	K	M	E」.
// Each report's 見立て allows for the others it is judged with.
// Names and codes are shown as Shown has them (a file name by its end), so
// that a report line is always one line. Faults are not written: they go to
// standard error as they come.
std::unique_ptr<ReportWriter> MakeTextReportWriter(ReportWriter::Out out);

// The whole text at once, for a few reports.
std::string FormatReports(const std::vector<NamedReport>& reports);

}  // namespace backtest
