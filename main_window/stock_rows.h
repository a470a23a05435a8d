#pragma once

// Price files opened in a window, read as yotsubane-forecast --list reads
// them: a row a stock, with the list's cells and sort keys, and the list's
// sorting, type-ahead and status line. Plain C++; texts in UTF-8. A fault
// line is in the user's language, as the command line's is.

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "counting/trading_days.h"
#include "price_files/price_folder.h"
#include "reports/report_writer.h"
#include "reports/stock_list.h"

// The texts of the dialogs that open files and list their stocks.
inline constexpr std::string_view kOpenFileTitle = "株価ファイルを開く";
struct FileType {
    std::string_view name;
    std::span<const std::string_view> extensions;  // none: any file
};
inline constexpr FileType kFileTypes[] = {
    {"株価ファイル (CSV・TSV・テキスト)", backtest::kPriceFileExtensions},
    {"すべてのファイル", {}},
};
inline constexpr std::string_view kListTitle = "銘柄の一覧";
// The title of the box that shows a file's fault line: in the user's
// language, as the line is (a Japanese title over an English line was one
// text for both).
std::string FaultTitle();

// One stock of a file, or what kept a file or a stock from being read.
struct StockRow {
    backtest::NamedReport stock;  // the file, code and name even for a fault
    // The last three days, oldest first, on the latest scale: the entries.
    std::array<backtest::TradingDay, 3> last_days{};
    // The list's cells; for a fault, the fault line stands in the verdict's
    // place and the figures are empty. The keys they sort by, found once.
    backtest::ListCells cells;
    backtest::ListKeys keys;
    std::optional<std::string> fault;
    // Its chances among the rows of its list, once JudgeTogether has judged
    // them; until then its 見立て waits.
    std::optional<backtest::Chances> chances;
};

// The stock a row stands for, as the window remembers the one that filled
// its boxes: when its file is read again, the boxes are filled again from
// the same stock's row, unless the user has typed in them since.
struct StockOfRow {
    std::string file;
    std::optional<std::string> code;
};
StockOfRow StockOf(const StockRow& row);
// The row of `stock` among `rows` that has figures; none where it has gone
// or its file can no longer be read (it may be half written).
const StockRow* RowOfStock(const std::vector<StockRow>& rows, const StockOfRow& stock);

// The stocks of the file at `path` (UTF-8), in the file's order; one fault
// row when the file cannot be read. Three trading days are enough for a
// row, though its record says it needs four. Never throws: where `stop` is
// given and becomes true, the reading ends within a chunk with no rows.
std::vector<StockRow> RowsOfFile(const std::string& path, const std::atomic<bool>* stop = nullptr);

// `paths` as the window opens them: a folder stands for the price files
// directly in it, and a file named twice is read once, its second name a
// fault row that says so. Each path to read, or the row that stands for it.
struct PathToRead {
    std::string path;
    std::optional<StockRow> instead;  // a fault row in the file's place
};
std::vector<PathToRead> PathsToRead(const std::vector<std::string>& paths);

// Judges every stock of `rows` together, as --list does: each row's
// chances, and with them its 見立て and the keys it sorts by. Faults stay
// as they are.
void JudgeTogether(std::span<StockRow> rows);

// The column Ctrl and a digit sort by, as a header's click does: 1 for the
// first column … 9, and 0 for the tenth; none for another key.
std::optional<backtest::ListColumn> ColumnOfDigit(char digit);

// The list's status line: "40銘柄（41ファイル）・読めないファイル1", stocks and
// faults apart, after "読み込み中… " while files are still being read, and
// what 見立て comes to: that it waits for the reading's end, and then that it
// allows for the number of stocks.
std::string ListStatus(std::span<const StockRow> rows, std::size_t files, bool done);

// Rows as the list's Ctrl+C copies them: --list's header line, then a line
// a row, tab-separated, the file whole, each line ending in `line_end`
// (CRLF on Windows), so that they paste into a spreadsheet as columns.
std::string CopiedRows(std::span<const StockRow* const> rows, std::string_view line_end);

// Rows as Ctrl+S saves them: CSV in UTF-8 with a byte-order mark, which
// Excel opens right on a Japanese Windows, the header first, CRLF line ends.
std::string SavedCsv(std::span<const StockRow* const> rows);

// Whether `a` comes before `b` in the list sorted by `column`, ascending:
// figures by their value, texts by their code points, faults last.
bool RowLess(const StockRow& a, const StockRow& b, backtest::ListColumn column);

// Whether `a` comes before `b` sorted by `column` either way: faults and
// cells without a figure stay last in both.
bool RowBefore(const StockRow& a, const StockRow& b, backtest::ListColumn column, bool descending);

// Type-ahead: of `rows` in the order shown, the first at or after `from`
// (wrapping round) whose code, name or file name begins with `typed` (a
// folder of exports names its stocks by their files), ASCII letters and
// full-width forms alike without regard to case.
std::optional<std::size_t> FindRow(std::span<const StockRow* const> rows, std::string_view typed, std::size_t from);
