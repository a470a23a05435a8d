/*
 * Turns price files into rows of a stock list, and one chosen row into the window's six entries,
 * its tool-tip record and its title. PathsToRead expands the paths and replaces a faulty or
 * repeated file with a ready fault row; RowsOfFile reads a file into one row per stock, keeping
 * only the last three days, or else a single fault row. KeyOf gives each column a SortKey;
 * RowBefore keeps missing keys last in either direction, and RowLess breaks ties by file name.
 * FindRow searches code, name and file cells by a folded prefix, wrapping around from a starting
 * row.
 */
#include "main_window/price_file_forecast.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <memory>
#include <new>

#include "backtest/counting.h"
#include "backtest/dates.h"
#include "backtest/fields.h"
#include "backtest/fault_text.h"
#include "backtest/price_file.h"
#include "backtest/record.h"
#include "backtest/report_text.h"
#include "backtest/shown_text.h"
#include "backtest/text_encoding.h"
#include "files/files.h"
#include "forecast/forecast.h"
#include "main_window/form1_design.h"
#include "messages/language.h"

namespace {

using backtest::ListColumn;

// Texts joined one after the other. (Chains of + made GCC 12 warn of an
// overlapping memcpy that cannot happen.)
std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

// A column's enumerator is its index in ListCells.
std::string& Cell(backtest::ListCells& cells, ListColumn column) { return cells[static_cast<std::size_t>(column)]; }
const std::string& Cell(const backtest::ListCells& cells, ListColumn column) {
    return cells[static_cast<std::size_t>(column)];
}

// A row for a file or stock that cannot be forecast: the fault text fills the verdict cell, the
// file name the file cell, and the code cell only when a code is known; KeyOf treats it as missing
// in every column.
StockRow FaultRow(const std::string& path, const std::optional<std::string>& code, std::size_t line,
                  const messages::Message& what) {
    StockRow row;
    row.stock.file = path;
    row.stock.code = code;
    row.fault = backtest::FaultText({path, code, line, what}, messages::UserLanguage());
    if (code) Cell(row.cells, ListColumn::kCode) = backtest::Shown(*code);
    Cell(row.cells, ListColumn::kVerdict) = *row.fault;
    Cell(row.cells, ListColumn::kFile) = backtest::Shown(FileNameOf(path));
    return row;
}

// A stock with a fault keeps its name in the name cell and the row. Otherwise the newest days are
// copied, newest last, before the stock is moved into the row.
StockRow StockRowOf(const std::string& path, backtest::Stock& stock) {
    if (stock.fault) {
        StockRow row = FaultRow(path, stock.code, stock.fault->line(), stock.fault->message());
        Cell(row.cells, ListColumn::kName) = backtest::Shown(stock.name);
        row.stock.name = stock.name;
        return row;
    }
    StockRow row;
    const std::size_t days = stock.days.size();
    // For three slots and five days read, days 4, 3 and 2 go to slots 2, 1 and 0; with fewer days,
    // the first slots keep their defaults.
    for (std::size_t i = 0; i < days && i < row.last_days.size(); ++i) {
        row.last_days[row.last_days.size() - 1 - i] = stock.days[days - 1 - i];
    }
    // The close comes from last_days.back(), which the loop above has just filled, so it is the
    // newest day's close.
    row.stock = {path, std::move(stock.code), stock.report, std::move(stock.name), row.last_days.back().close};
    row.cells = backtest::ListCellsOf(row.stock, backtest::Shown(FileNameOf(path)));
    return row;
}

// "的中：96/185（51.9%）", as the report's line 「的中	96	185	51.9%」 has it.
std::string ShareLine(std::string_view label, const backtest::Share& share) {
    // Each line starts with a newline so that lines can be appended one after the other; Record
    // drops the first one.
    return Joined({"\n", label, "：", std::to_string(share.part), "/", std::to_string(share.whole), "（",
                   backtest::RatioText(share.part, share.whole), "）"});
}

// The splits the record was put right for, where there were any.
std::string SplitsLine(const backtest::Report& report) {
    if (report.split_count == 0) return "";
    std::string line = "\n株式分割：";
    // split_count may be larger than the splits kept: with split_count 5 and three kept, the three
    // are listed and then "ほか2回".
    const auto listed = std::min<std::size_t>(static_cast<std::size_t>(report.split_count), report.splits.size());
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0) line += "、";
        line += Joined({backtest::DateText(report.splits[i].date), "（", backtest::SplitRatio(report.splits[i]), "）"});
    }
    if (static_cast<std::size_t>(report.split_count) > listed) {
        line += Joined({"ほか", std::to_string(static_cast<std::size_t>(report.split_count) - listed), "回"});
    }
    return line + "。分割前の日を分割後の尺度に直して数えています";
}

// This verdict's own record: its hits first, then what followed it.
std::string VerdictLines(const backtest::Record& figures) {
    // With no verdict there are no verdict lines. Without verdict_hits, the verdict names no
    // direction, so its hits are not counted, but the days after it still are.
    if (figures.verdict.empty()) return "";
    const backtest::VerdictCounts& after = figures.after_verdict;
    std::string lines = figures.verdict_hits
                            ? ShareLine("この予想の的中", *figures.verdict_hits)
                            : std::string("\nこの予想の的中：上げ下げを言わない予想なので、的中は数えません");
    return lines + Joined({"\nこの予想：", std::to_string(after.days), "回（翌日 上昇 ", std::to_string(after.rose),
                           "、下落 ", std::to_string(after.fell), "、変わらず ", std::to_string(after.unchanged), "）"});
}

// "トヨタ（7203）.csv 2024-12-30", or for a market file's stock "7203 トヨタ 2024-12-30".
std::string DocumentName(const backtest::NamedReport& stock) {
    std::string name;
    // A stock with a code is named by its code and name; one without is named by its file's name.
    if (stock.code) {
        name = backtest::Shown(*stock.code);
        if (!stock.name.empty()) name += Joined({" ", backtest::Shown(stock.name)});
    } else {
        name = backtest::Shown(FileNameOf(stock.file));
    }
    return Joined({name, " ", backtest::DateText(stock.report.last_date)});
}

std::string Record(const backtest::NamedReport& stock) {
    const backtest::Report& report = stock.report;
    const backtest::Record figures = backtest::RecordOf(report);
    std::string about;
    if (stock.code) about = backtest::Shown(*stock.code);
    if (stock.code && !stock.name.empty()) about += ' ';
    if (!stock.name.empty()) about += backtest::Shown(stock.name);
    std::string file = Joined({"ファイル：", backtest::Shown(FileNameOf(stock.file))});
    if (!about.empty()) file += Joined({"（", about, "）"});
    file += Joined({"\n最新の日：", backtest::DateText(figures.last_date)});
    // Fewer than four trading days give only the file and date lines, with the day count.
    if (report.trading_days < 4) {
        return Joined({file, "\nこのファイルは", std::to_string(report.trading_days),
                       "営業日で、予想の記録には4営業日以上要ります"});
    }
    // The record's lines come first and the file lines last. The record always has text here,
    // since the three ShareLine calls each add a line, and the first character dropped below is
    // that leading newline.
    std::string record = VerdictLines(figures);
    record += ShareLine("すべての予想の的中", figures.hits);
    record += ShareLine("常に上げ", figures.always_up);
    record += ShareLine("前日と同じ向き", figures.like_today);
    record += Joined({"\n見立て：", backtest::ConclusionSentence(figures.conclusion)});
    record += SplitsLine(report);
    if (report.rows_a_week_apart()) record += "\n行の間隔が1週間以上あります。予想は翌日ではなく次の行についてです";
    // The tool tip's first line follows the verdict's: no empty line first.
    return Joined({record.substr(1), "\n", file});
}

// A code or a name as typed and as shown alike: full-width letters and
// digits as ASCII ones, as a code is read, and letters in lower case.
std::string Folded(std::string_view text) {
    // The view StockCode returns may point into buffer, so it is copied into a string at once.
    std::string buffer;
    std::string folded(backtest::StockCode(text, buffer));
    for (char& c : folded) c = backtest::AsciiLower(c);
    return folded;
}

// `typed` is already folded; the cell is folded the same way before the prefix test.
bool Begins(std::string_view text, const std::string& typed) { return Folded(text).starts_with(typed); }

// The value a column sorts by: a figure, or else its text.
struct SortKey {
    // The defaulted comparison takes missing first (false before true), then figure, then text, so
    // in ascending order missing keys follow every present one.
    bool missing;  // faults and cells without a figure, which sort last
    double figure;
    std::string_view text;
    auto operator<=>(const SortKey&) const = default;
};

// Fault rows are missing in every column. In the verdict column their text is dropped too, so
// faults tie there and fall back to file order. Ratio columns with a zero whole count as missing
// rather than dividing by zero.
SortKey KeyOf(const StockRow& row, ListColumn column) {
    const std::string& text = Cell(row.cells, column);
    if (row.fault) return {true, 0, column == ListColumn::kVerdict ? std::string_view() : text};
    const backtest::Report& report = row.stock.report;
    const backtest::Record record = backtest::RecordOf(report);
    switch (column) {
        case ListColumn::kLastDate: return {false, static_cast<double>(report.last_date), {}};
        case ListColumn::kClose: return {false, row.stock.close, {}};
        case ListColumn::kVerdictDays: return {false, static_cast<double>(record.after_verdict.days), {}};
        case ListColumn::kVerdictHits:
            if (!record.verdict_hits || record.verdict_hits->whole == 0) return {true, 0, {}};
            return {false, static_cast<double>(record.verdict_hits->part) / record.verdict_hits->whole, {}};
        case ListColumn::kHitRatio:
            if (report.called == 0) return {true, 0, {}};
            return {false, static_cast<double>(report.hits) / report.called, {}};
        case ListColumn::kVerdict: {
            // From the most rising verdict to the most falling.
            for (std::size_t i = 0; i < forecast::kVerdicts.size(); ++i) {
                // The score is negated so that rising verdicts sort first in ascending order: a
                // score of 2 becomes -2 and comes before a score of 1, which becomes -1. A verdict
                // text not in kVerdicts counts as missing.
                if (forecast::kVerdicts[i].text == text) return {false, -static_cast<double>(forecast::kVerdicts[i].score), {}};
            }
            return {true, 0, text};
        }
        // Text columns sort by their bytes; an empty cell counts as missing.
        default: return {text.empty(), 0, text};
    }
}

}  // namespace

// Each failure becomes a single fault row rather than an exception: a folder, a file that will not
// open (with errno), a parse error (with its line), or running out of memory.
std::vector<StockRow> RowsOfFile(const std::string& path) {
    try {
        if (IsFolder(path)) return {FaultRow(path, std::nullopt, 0, backtest::IsAFolder())};
        std::FILE* stream = OpenForReading(path);
        if (stream == nullptr) return {FaultRow(path, std::nullopt, 0, backtest::CannotBeRead(errno))};
        // The stream is closed on every return from here, including the fault row of a parse
        // error.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closed_at_return(stream, std::fclose);
        try {
            // Three days are enough for the entries and the verdict, if not for a record.
            std::vector<backtest::Stock> stocks =
                backtest::ReadPriceFile(stream, backtest::PriceFileReader::Keep::kLastDays, 3);
            std::vector<StockRow> rows;
            rows.reserve(stocks.size());
            for (backtest::Stock& stock : stocks) rows.push_back(StockRowOf(path, stock));
            return rows;
        } catch (const backtest::PriceFileError& error) {
            return {FaultRow(path, std::nullopt, error.line(), error.message())};
        }
    } catch (const std::bad_alloc&) {
        return {FaultRow(path, std::nullopt, 0, messages::Msg("out of memory"))};
    }
}

// A fault, or a first_name showing that the path is the same file as an earlier one, gives a ready
// fault row in `instead`, so the reading thread shows it without opening the file. When both are
// set, the note about the same file is the one kept, since it is assigned last.
std::vector<PathToRead> PathsToRead(const std::vector<std::string>& paths) {
    std::vector<PathToRead> read;
    for (backtest::ListedFile& listed : backtest::FilesOfList(paths, true)) {
        std::optional<StockRow> instead;
        if (listed.fault) instead = FaultRow(listed.path, std::nullopt, 0, *listed.fault);
        if (listed.first_name) {
            instead = FaultRow(listed.path, std::nullopt, 0,
                               messages::Msg("the same file as {1}, read once", backtest::ShownPath(*listed.first_name)));
        }
        read.push_back({std::move(listed.path), std::move(instead)});
    }
    return read;
}

// Entries go in keyboard order, newest day first: day 0 is last_days[kDays - 1], its close at
// entry 0 and its volume at entry 1. Where kDays is 3, entries 4 and 5 come from last_days[0]. A
// fault row gives nothing.
std::optional<FileForecast> ForecastOf(const StockRow& row) {
    if (row.fault) return std::nullopt;
    FileForecast forecast;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        const backtest::TradingDay& trading_day = row.last_days[forecast::kDays - 1 - day];
        forecast.entries[2 * day] = forecast::FormatNumber(trading_day.close);
        forecast.entries[2 * day + 1] = forecast::FormatNumber(trading_day.volume);
    }
    forecast.record = Record(row.stock);
    forecast.title = Joined({DocumentName(row.stock), " - ", form1::kCaption});
    return forecast;
}

// Digits 1 to 9 pick columns 0 to 8 and 0 picks column 9, as along a keyboard's top row: '3' gives
// column 2. A digit past the last column gives nothing.
std::optional<ListColumn> ColumnOfDigit(char digit) {
    if (digit < '0' || digit > '9') return std::nullopt;
    const std::size_t column = digit == '0' ? 9 : static_cast<std::size_t>(digit - '1');
    if (column >= backtest::kListColumns.size()) return std::nullopt;
    return static_cast<ListColumn>(column);
}

// Only these four columns hold numbers; the last-date column sorts by a figure but is not one of
// them.
bool IsFigureColumn(std::size_t column) {
    switch (static_cast<ListColumn>(column)) {
        case ListColumn::kClose:
        case ListColumn::kVerdictDays:
        case ListColumn::kVerdictHits:
        case ListColumn::kHitRatio: return true;
        default: return false;
    }
}

// Without `done`, "読み込み中… " comes first: 12 rows from 3 files, still loading, read "読み込み中…
// 12銘柄（3ファイル）".
std::string ListStatus(std::size_t rows, std::size_t files, bool done) {
    return Joined({done ? "" : "読み込み中… ", std::to_string(rows), "銘柄（", std::to_string(files), "ファイル）"});
}

bool RowLess(const StockRow& a, const StockRow& b, ListColumn column) {
    const SortKey first = KeyOf(a, column);
    const SortKey second = KeyOf(b, column);
    // Rows whose keys are equal are ordered by their file cells.
    if (first != second) return first < second;
    return Cell(a.cells, ListColumn::kFile) < Cell(b.cells, ListColumn::kFile);
}

bool RowBefore(const StockRow& a, const StockRow& b, ListColumn column, bool descending) {
    const bool a_missing = KeyOf(a, column).missing;
    const bool b_missing = KeyOf(b, column).missing;
    // Missing rows go last whether the order is ascending or descending; only the rest are
    // reversed.
    if (a_missing != b_missing) return b_missing;
    // Descending swaps the arguments rather than negating the result, so equal rows are still not
    // before each other and the order stays strict.
    return descending ? RowLess(b, a, column) : RowLess(a, b, column);
}

// An empty folded text or an empty list finds nothing. The search starts at `from` and wraps: with
// five rows and `from` 3, it looks at rows 3, 4, 0, 1 and 2, and `from` past the end is reduced by
// the modulo.
std::optional<std::size_t> FindRow(std::span<const StockRow* const> rows, std::string_view typed, std::size_t from) {
    const std::string wanted = Folded(typed);
    if (wanted.empty() || rows.empty()) return std::nullopt;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::size_t at = (from + n) % rows.size();
        const backtest::ListCells& cells = rows[at]->cells;
        if (Begins(Cell(cells, ListColumn::kCode), wanted) || Begins(Cell(cells, ListColumn::kName), wanted) ||
            Begins(Cell(cells, ListColumn::kFile), wanted)) {
            return at;
        }
    }
    return std::nullopt;
}
