#pragma once

// A list of stocks a line each, the latest verdict beside its record: what
// `yotsubane-forecast --list` prints, as text or JSON, and each window's
// list shows. Every column is one row of one table (its header, the JSON
// keys it writes, its least width, how it sorts and what its cell says), so
// that the text, the JSON and both windows never differ.

#include <array>
#include <compare>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "counting/record.h"
#include "counting/statistics.h"
#include "reports/report_writer.h"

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
    kConclusion,   // and what the counts were put right for: splits, rows a week apart
    kFile,
    kCount,  // not a column: how many there are
};
inline constexpr std::size_t kListColumnCount = static_cast<std::size_t>(ListColumn::kCount);

// A stock as its list row is made from it: the report, its chances among
// the stocks judged with it (none while others are still to be read), and
// its record, taken once for every column.
struct ListedStock {
    ListedStock(const NamedReport& stock, std::string_view shown_file, const std::optional<Chances>& judged_chances);

    const NamedReport& named;
    std::string_view file;  // as the file column shows it
    bool judged;
    Chances chances;
    Record record;
};

// The 見立て of a stock not judged yet.
inline constexpr std::string_view kNotYetJudged = "…";

// Where a row goes when its column is sorted: rows without a figure (faults,
// cells with none) after the rest both ways, then by the figure, then by the
// cell's text where the column sorts by text.
struct ListKey {
    bool missing = false;
    double figure = 0;
    bool by_text = false;
    auto operator<=>(const ListKey&) const = default;
};

struct ListColumnEntry {
    ListColumn column;
    std::string_view name;  // the header, in the text list and both windows
    // The keys of the JSON list this column writes, apart by blanks, and
    // those it writes only where they apply.
    std::string_view json_keys;
    std::string_view json_keys_where_they_apply;
    int least_width;  // in pixels at 96 dpi
    bool figure;      // aligned right
    std::string (*cell)(const ListedStock& stock);
    ListKey (*key)(const ListedStock& stock, const std::string& cell);
    void (*json)(nlohmann::json& out, const ListedStock& stock);
    std::string_view tip;  // the header's tool tip: what the column counts, how it sorts or judges
};

// The columns in their order; kListColumns[i].column is ListColumn i.
extern const std::array<ListColumnEntry, kListColumnCount> kListColumns;

inline const ListColumnEntry& EntryOf(ListColumn column) { return kListColumns[static_cast<std::size_t>(column)]; }

using ListCells = std::array<std::string, kListColumnCount>;
using ListKeys = std::array<ListKey, kListColumnCount>;

// A stock's cells, `file` in the file column as given, judged with
// `chances` (none: not yet). Codes, names and files are shown as Shown has
// them, so that a cell is always one line without a tab.
ListCells ListCellsOf(const NamedReport& named, std::string_view file, const std::optional<Chances>& chances);

// The sort keys of a stock's cells; and of a fault's, whose cells sort as
// texts after every stock's (but for the verdict's, which holds the fault).
// 的中率 and この予想の的中 sort by the low end of their 95 % interval, so
// that 4 hits of 5 do not top 300 of 500.
ListKeys ListKeysOf(const NamedReport& named, const ListCells& cells, const std::optional<Chances>& chances);
ListKeys FaultKeys();

// Whether the row of `a_cells` comes before that of `b_cells` sorted by
// `column`, ascending, as their keys say; none where they tie.
std::partial_ordering CompareListRows(const ListCells& a_cells, const ListKeys& a_keys, const ListCells& b_cells,
                                      const ListKeys& b_keys, ListColumn column);

// The text list's header line, and a row's line from its cells, without
// their line ends: the cells joined by tabs, as --list prints them and a
// window copies them.
std::string ListHeaderLine();
std::string ListLine(const ListCells& cells);
// A file's path as the text list's file column has it: whole, and where a
// name may hold a backslash (not on Windows), that doubled, so that the
// cell names one file.
std::string ListFileCell(std::string_view path);

// The list as tab-separated lines under a header of the columns' names,
// each stock's 見立て judged together with all the others; faults are left
// to standard error.
std::unique_ptr<ReportWriter> MakeTextListWriter(ReportWriter::Out out);

// The list as JSON: an array, an object a stock with the keys the columns
// write (code, name, file, file_bytes, last_date, close, verdict,
// verdict_days, verdict_hits and verdict_called, both null after a verdict
// of no change, which calls no way, hits, called, hit_ratio, hit_interval,
// conclusion, chance, chance_adjusted, chance_below,
// chance_below_adjusted), and as the report has them, where they apply,
// splits, split_count and rows_a_week_apart. Faults are left to standard
// error.
std::unique_ptr<ReportWriter> MakeJsonListWriter(ReportWriter::Out out);

}  // namespace backtest
