#pragma once

// A list of stocks a line each, the latest verdict beside its record: what
// `yotsubane-forecast --list` prints and each window's list shows. The
// columns' texts come from the report alone, so that the list and the
// command line never differ.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "backtest/report_writer.h"

namespace backtest {

enum class ListColumn {
    kCode,
    kName,
    kLastDate,
    kClose,
    kVerdict,
    kVerdictDays,  // how often the latest verdict was given before
    kVerdictHits,  // and was followed by its own way, "3/11"; "-" after a verdict of no change
    kHitRatio,     // of all forecasts, with its 95 % interval
    kConclusion,  // and what the counts were put right for: splits, rows a week apart
    kFile,
};
inline constexpr std::array<std::string_view, 10> kListColumns = {
    "コード", "銘柄名", "最新の日", "終値", "明日の予想", "この予想の回数", "この予想の的中", "的中率", "見立て", "ファイル",
};
using ListCells = std::array<std::string, kListColumns.size()>;

// A stock's cells, `file` in the file column as given. Codes, names and
// files are shown as Shown has them, so that a cell is always one line
// without a tab.
ListCells ListCellsOf(const NamedReport& named, std::string_view file);

// The conclusion in a few words, as a list's column has room for.
std::string_view ConclusionWords(Conclusion conclusion);

// The list as tab-separated lines under a header of kListColumns; faults
// are left to standard error.
std::unique_ptr<ReportWriter> MakeTextListWriter(ReportWriter::Out out);

// The list as JSON is report_json.h's MakeJsonListWriter.

}  // namespace backtest
