/*
 * Reads price files into list rows for the window and serves the list's operations on them.
 * RowsOfFile reads each file, keeping only the last three days of each stock. StockRowOf turns
 * each stock into a row, and FaultRow stands in for a file or stock that cannot be read. Once all
 * files are in, JudgeTogether gives each stock its chances and refills its cells and keys, so 見立て
 * and the sort keys are final only after that call. The remaining functions sort, search, copy and
 * save rows, and count them for the status line.
 */
#include "main_window/stock_rows.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "files/files.h"
#include "forecast/forecast.h"
#include "messages/language.h"
#include "price_files/fault_text.h"
#include "price_files/fields.h"
#include "price_files/price_file.h"
#include "price_files/shown_text.h"
#include "price_files/stock_title.h"
#include "price_files/text_encoding.h"

namespace {

using backtest::ListColumn;

std::string& Cell(backtest::ListCells& cells, ListColumn column) { return cells[static_cast<std::size_t>(column)]; }
const std::string& Cell(const backtest::ListCells& cells, ListColumn column) {
    return cells[static_cast<std::size_t>(column)];
}

// The file's name whole: the views elide a long one in the middle, by the
// room they have, and show the whole path in its tool tip.
std::string FileCell(const std::string& path) {
    const std::string_view name = FileNameOf(path);
    // The name's own length is passed, so the cell keeps the whole name.
    return backtest::Shown(name, name.size());
}

StockRow FaultRow(const std::string& path, const std::optional<std::string>& code, std::size_t line,
                  const messages::Message& what) {
    StockRow row;
    row.stock.file = path;
    row.stock.code = code;
    row.fault = backtest::FaultText({path, code, line, what}, messages::UserLanguage());
    // The code is shown only when the fault belongs to a known stock; a file-wide fault leaves the
    // cell empty.
    if (code) Cell(row.cells, ListColumn::kCode) = backtest::Shown(*code);
    // Short where the verdicts stand, so that no figure column is pushed out
    // of view; the reason whole where 見立て stands, and in the row's tool tip.
    Cell(row.cells, ListColumn::kVerdict) = "読めないファイル";
    Cell(row.cells, ListColumn::kConclusion) =
        (line > 0 ? std::to_string(line) + ": " : std::string()) + messages::Say(messages::UserLanguage(), what);
    Cell(row.cells, ListColumn::kFile) = FileCell(path);
    row.keys = backtest::FaultKeys();
    return row;
}

// A stock's cells and keys, as its chances stand.
void Fill(StockRow& row) {
    // Cells are filled first because the keys are found from them.
    row.cells = backtest::ListCellsOf(row.stock, FileCell(row.stock.file), row.chances);
    row.keys = backtest::ListKeysOf(row.stock, row.cells, row.chances);
}

StockRow StockRowOf(const std::string& path, backtest::Stock& stock) {
    if (stock.fault) {
        // A faulty stock still keeps its name, both in the cell and in the row's stock.
        StockRow row = FaultRow(path, stock.code, stock.fault->line(), stock.fault->message());
        Cell(row.cells, ListColumn::kName) = backtest::Shown(stock.name);
        row.stock.name = stock.name;
        return row;
    }
    StockRow row;
    const std::size_t days = stock.days.size();
    // Copies the newest days so that they end at the last slot, oldest first; with two days read,
    // slots 1 and 2 get them and slot 0 keeps its default.
    for (std::size_t i = 0; i < days && i < row.last_days.size(); ++i) {
        row.last_days[row.last_days.size() - 1 - i] = stock.days[days - 1 - i];
    }
    row.stock = {.file = path,
                 .code = std::move(stock.code),
                 .report = stock.report,
                 .name = std::move(stock.name),
                 .close = row.last_days.back().close,
                 .titled = stock.titled};
    Fill(row);
    return row;
}

// A code or a name as typed and as shown alike: full-width letters and
// digits as ASCII ones, as a code is read, and letters in lower case.
std::string Folded(std::string_view text) {
    std::string buffer;
    std::string folded(backtest::StockCode(text, buffer));
    // Lower-casing after StockCode's folding makes a typed prefix and a cell compare alike,
    // whatever the width or case.
    for (char& c : folded) c = backtest::AsciiLower(c);
    return folded;
}

// typed must already be Folded; FindRow folds it once rather than on every row.
bool Begins(std::string_view text, const std::string& typed) { return Folded(text).starts_with(typed); }

}  // namespace

std::vector<StockRow> RowsOfFile(const std::string& path, const std::atomic<bool>* stop) {
    try {
        // A folder is reported as a fault before any attempt to open it.
        if (IsFolder(path)) return {FaultRow(path, std::nullopt, 0, backtest::IsAFolder())};
        std::FILE* stream = OpenForReading(path);
        if (stream == nullptr) return {FaultRow(path, std::nullopt, 0, backtest::CannotBeRead(errno))};
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closed_at_return(stream, std::fclose);
        try {
            // Three days are enough for the entries and the verdict, if not for a record.
            std::vector<backtest::Stock> stocks =
                backtest::ReadPriceFile(stream, backtest::PriceFileReader::Keep::kLastDays, 3, backtest::Splits::kTaken, stop);
            backtest::NameByFile(stocks, FileNameOf(path));
            std::vector<StockRow> rows;
            rows.reserve(stocks.size());
            for (backtest::Stock& stock : stocks) rows.push_back(StockRowOf(path, stock));
            return rows;
        } catch (const backtest::PriceFileError& error) {
            return {FaultRow(path, std::nullopt, error.line(), error.message())};
        } catch (const backtest::ReadingStopped&) {
            // A stop returns no rows, not a fault row.
            return {};
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory, even while building rows, becomes a single fault row for the
        // file.
        return {FaultRow(path, std::nullopt, 0, messages::Msg("out of memory"))};
    }
}

std::vector<PathToRead> PathsToRead(const std::vector<std::string>& paths) {
    std::vector<PathToRead> read;
    for (backtest::ListedFile& listed : backtest::FilesOfList(paths, true)) {
        std::optional<StockRow> instead;
        if (listed.fault) instead = FaultRow(listed.path, std::nullopt, 0, *listed.fault);
        // A second name of the same file replaces any fault with a row naming its first name, so
        // the file is read only once.
        if (listed.first_name) {
            instead = FaultRow(listed.path, std::nullopt, 0,
                               messages::Msg("the same file as {1}, read once", backtest::ShownPath(*listed.first_name)));
        }
        read.push_back({std::move(listed.path), std::move(instead)});
    }
    return read;
}

std::string FaultTitle() { return messages::Say(messages::Msg("The price file cannot be read")); }

std::optional<ListColumn> ColumnOfDigit(char digit) {
    if (digit < '0' || digit > '9') return std::nullopt;
    // 1 is the first column, and 0 comes after 9, as on the keyboard.
    const std::size_t column = (digit == '0' ? 10 : static_cast<std::size_t>(digit - '0')) - 1;
    if (column >= backtest::kListColumnCount) return std::nullopt;
    return static_cast<ListColumn>(column);
}

std::string ListStatus(std::span<const StockRow> rows, std::size_t files, bool done) {
    const auto faults = static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const StockRow& row) {
        return row.fault.has_value();
    }));
    // Stocks are the rows that are not faults; for example, 41 rows with one fault give 40.
    const std::size_t stocks = rows.size() - faults;
    std::string status = done ? "" : "読み込み中… ";
    status += std::to_string(stocks);
    status += "銘柄（";
    status += std::to_string(files);
    status += "ファイル）";
    if (faults > 0) status += "・読めないファイル" + std::to_string(faults);
    // While files are still being read the status ends here, saying that 見立て waits for the end.
    if (!done) return status += "。見立ては読み終えてから決まります";
    // The note about allowing for the number of stocks appears only once there is more than one
    // stock to allow for.
    if (stocks > 1) status += "。見立ては一覧の銘柄の数を勘定に入れて、運だけで当たって見える銘柄を除いています";
    return status;
}

namespace {

// A row's cells as the text list has them: the file whole, not its name.
backtest::ListCells CellsToCopy(const StockRow& row) {
    backtest::ListCells cells = row.cells;
    // The text list carries the full path, where the view shows only the name.
    Cell(cells, ListColumn::kFile) = backtest::ListFileCell(row.stock.file);
    return cells;
}

std::string CsvField(std::string_view cell) {
    // A cell is quoted only if it holds a comma, a quote, CR or LF, and inner quotes are doubled,
    // so a"b becomes "a""b".
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(cell);
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string CopiedRows(std::span<const StockRow* const> rows, std::string_view line_end) {
    std::string text = backtest::ListHeaderLine();
    text += line_end;
    for (const StockRow* row : rows) {
        text += backtest::ListLine(CellsToCopy(*row));
        text += line_end;
    }
    return text;
}

std::string SavedCsv(std::span<const StockRow* const> rows) {
    // Starts with the UTF-8 byte-order mark.
    std::string text = "\xEF\xBB\xBF";
    // add_line takes any range of strings, so it serves both the header's views and a row's cells.
    const auto add_line = [&text](const auto& cells) {
        bool first = true;
        for (const auto& cell : cells) {
            if (!first) text += ',';
            first = false;
            text += CsvField(cell);
        }
        text += "\r\n";
    };
    std::vector<std::string_view> header;
    for (const backtest::ListColumnEntry& column : backtest::kListColumns) header.push_back(column.name);
    add_line(header);
    for (const StockRow* row : rows) add_line(CellsToCopy(*row));
    return text;
}

void JudgeTogether(std::span<StockRow> rows) {
    std::vector<StockRow*> stocks;
    std::vector<const backtest::Report*> reports;
    for (StockRow& row : rows) {
        // Fault rows are skipped, so chances line up with stocks and reports, not with rows.
        if (row.fault) continue;
        stocks.push_back(&row);
        reports.push_back(&row.stock.report);
    }
    // chances[i] belongs to stocks[i], since both vectors were built in the same order.
    const std::vector<backtest::Chances> chances = backtest::ChancesTogether(reports);
    for (std::size_t i = 0; i < stocks.size(); ++i) {
        stocks[i]->chances = chances[i];
        Fill(*stocks[i]);
    }
}

bool RowLess(const StockRow& a, const StockRow& b, ListColumn column) {
    const std::partial_ordering order = backtest::CompareListRows(a.cells, a.keys, b.cells, b.keys, column);
    if (order != 0) return order < 0;
    // Ties are broken by the file cell.
    return Cell(a.cells, ListColumn::kFile) < Cell(b.cells, ListColumn::kFile);
}

bool RowBefore(const StockRow& a, const StockRow& b, ListColumn column, bool descending) {
    const bool a_missing = a.keys[static_cast<std::size_t>(column)].missing;
    const bool b_missing = b.keys[static_cast<std::size_t>(column)].missing;
    // A missing key goes last whatever the direction: if only a is missing this gives false, and
    // if only b is missing, true.
    if (a_missing != b_missing) return b_missing;
    // Descending swaps the arguments rather than negating the result, so equal rows come before
    // neither way.
    return descending ? RowLess(b, a, column) : RowLess(a, b, column);
}

std::optional<std::size_t> FindRow(std::span<const StockRow* const> rows, std::string_view typed, std::size_t from) {
    const std::string wanted = Folded(typed);
    // Empty text, or text that folds to nothing, finds no row.
    if (wanted.empty() || rows.empty()) return std::nullopt;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        // Wraps round: from 5 among 8 rows, it checks 5, 6, 7, then 0 to 4.
        const std::size_t at = (from + n) % rows.size();
        const backtest::ListCells& cells = rows[at]->cells;
        if (Begins(Cell(cells, ListColumn::kCode), wanted) || Begins(Cell(cells, ListColumn::kName), wanted) ||
            Begins(Cell(cells, ListColumn::kFile), wanted)) {
            return at;
        }
    }
    return std::nullopt;
}

StockOfRow StockOf(const StockRow& row) { return {row.stock.file, row.stock.code}; }

const StockRow* RowOfStock(const std::vector<StockRow>& rows, const StockOfRow& stock) {
    for (const StockRow& row : rows) {
        // Fault rows never match, so a stock whose file has turned faulty gives nullptr.
        if (!row.fault && row.stock.file == stock.file && row.stock.code == stock.code) return &row;
    }
    return nullptr;
}
