#pragma once

// Reading daily price histories as quote sites and brokers export them,
// each stock's days counted by the backtest as they come. Standard library
// only, but
// for the system's converter (iconv, or Windows' own) to decode Shift_JIS;
// nothing here depends on the locale. Memory grows with the trading days
// at the most (24 bytes each, and a little for each stock), never with the
// size of a line or of the file, nor with the order of its rows; a reader
// that keeps only reports needs no days for stocks whose rows come in date
// order.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "counting/counting.h"
#include "counting/report.h"
#include "counting/trading_days.h"
#include "price_files/price_file_error.h"

namespace backtest {

// The longest line a price file may have, and how many lines are searched
// for its header; both bound what hostile input can cost.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;
inline constexpr std::size_t kHeaderSearchLines = 100;

// A stock's trading days, or what spoiled them. A file with a code column
// (Code, Symbol, Ticker, コード, 銘柄コード) holds many stocks, one per code
// in the order they first come; a file without one holds one, with no code.
// A code is read without the blanks around it (space, tab, U+3000, U+00A0)
// and with full-width letters and digits as ASCII ones, so that "７２０３",
// " 7203" and "7203　" are one stock, 7203.
struct Stock {
    std::optional<std::string> code;  // none without a code column
    // From a name column (Name, 銘柄名, 銘柄, 名称): the first a row of the
    // stock gives, blanks around it aside; empty without.
    std::string name;
    // Its days in date order, when the reader keeps them (see Keep).
    TradingDays days;
    Report report;  // as RunBacktest gives it for the days
    // Of this stock alone: its other rows were read. A pointer, so that each
    // stock of a market of many pays 8 bytes for the fault it seldom has.
    std::unique_ptr<PriceFileError> fault;
    // Whether the code and name came from the title line or the file's name
    // (stock_title.h), not from columns.
    bool titled = false;
};
// A vector of stocks that grows moves them, never copying their days.
static_assert(std::is_nothrow_move_constructible_v<Stock>);

// The fault of a stock with too few days for a backtest.
PriceFileError TooFewDays(std::size_t days);

// Reads a daily price file as it arrives, in chunks of any size, and keeps
// only its trading days and their backtests; with Keep::kReportsOnly, only
// the backtests, and the days of a stock whose rows do not come in date
// order only while they are sorted.
//
// Text: one of kTextEncodings: UTF-8 (a byte-order mark is skipped) or,
// when it is not valid UTF-8, Shift_JIS (code page 932); or UTF-16 in either
// byte order when it begins with its byte-order mark. LF or CRLF line ends.
// The header is the first line that names a close and a volume column by
// kColumnNames (fields.h), trimmed, in any case and with a unit or a mark
// after the name (終値(円), Close*, Close (JPY)); Adj Close and 調整後終値 are
// not the close. Lines before it are skipped, and its separator (comma, tab
// or semicolon) is the file's. Fields may be double-quoted as in RFC 4180;
// as spreadsheets read them, only a quote that begins a field opens a quoted
// one, and a quote anywhere else is an ordinary character (5" screen). The
// date column is named by kColumnNames, its cells read as ReadDateCell reads
// them (serial numbers too), or else is the first column if its first value
// is a date as ReadDate (dates.h) reads it. Dates may be written so,
// a weekday in brackets after them allowed ("2024/12/30(月)"); rows may come
// in any order. A row whose close marks no trade (empty, "-", "--", "―",
// "null", "N/A", "#N/A") is dropped, and a volume of "-" reads as 0. A line
// that repeats the header, as a table pasted page by page does, is skipped.
// Close and volume cells must each be
// wholly one number as ReadCellNumber (cells.h) reads it: ReadNumber's
// number, then at the most a multiplier (千, 万, 億, K, M, B) and a unit
// (円, 株), blanks around each. Short lines and notes (※, #, 注) after the
// last row are a footer and skipped.
//
// A file with a code column keeps each stock's own faults (the same date
// twice, fewer than four trading days) in that Stock, and reads on.
// Throws PriceFileError for: a line that is neither UTF-8 nor Shift_JIS,
// UTF-16 with half a character, a line over kMaxLineBytes, no header within kHeaderSearchLines lines, a row
// without the header's columns, a quote that is not closed where that
// spoils a row, a date that cannot be read, the same date twice, a cell that
// is not wholly a number or too large for a double, fewer than four trading
// days, a note among the rows. A cell named in a message is cut to 40 characters and its control
// characters escaped, so that every message is one short line.
class PriceFileReader {
public:
    enum class Text { kUtf8OrShiftJis, kShiftJis };
    // kDaysToJoin: the days, sorted and each date once, but neither
    // counted nor reported, to be joined with other files' days.
    // kLastDays: the reports, and of each stock's days only the last three
    // (oldest first, on the latest scale), which the latest verdict was
    // given on: what a list of stocks shows.
    enum class Keep { kDays, kReportsOnly, kDaysToJoin, kLastDays };
    struct Reading {
        Text text = Text::kUtf8OrShiftJis;
        Keep keep = Keep::kDays;
        // Fewer days are a stock's fault: a backtest needs four; a window
        // can forecast from three, though it has no record to show.
        std::size_t fewest_days = 4;
        Splits splits = Splits::kTaken;
        // Where the file can be read from its end (a regular file): one
        // written newest first is then read again oldest first, its days
        // counted as they come, in the memory a file written oldest first
        // takes, where keeping them took a gigabyte's worth.
        bool backwards_allowed = false;
        // Read so: its lines up to `header_line` as they stand, then each
        // other from the last up, each numbered as in the file (NextLineIs).
        bool backwards = false;
        std::size_t header_line = 0;
        // A file with a code column: only the stock of this code (as
        // StockCode reads it); the rows of the others are passed over once
        // their date and figures are read, so that one stock of a market
        // costs the memory of that stock alone.
        std::optional<std::string> only_code;
    };
    PriceFileReader();
    explicit PriceFileReader(Reading reading);
    ~PriceFileReader();
    PriceFileReader(const PriceFileReader&) = delete;
    PriceFileReader& operator=(const PriceFileReader&) = delete;

    // Reads the next bytes. False when the file must be read again from its
    // start, as ReadAgainAs says: a line turned out not to be UTF-8 after
    // earlier lines that were not ASCII were read as UTF-8, so the file is
    // Shift_JIS; or, with kReportsOnly, a row came before days of its stock
    // that were already counted and let go, so the days must be kept.
    [[nodiscard]] bool Feed(std::string_view bytes);
    Reading ReadAgainAs() const;
    // Reading backwards: the number of the line fed next.
    void NextLineIs(std::size_t line);
    // Reading backwards: a line that may run on into the next (an odd
    // number of quotes) has the file read again from its start, its days kept.
    void ReadForwards();

    // At the end of the file: its stocks, each with its report and the
    // trading days kept, in date order; none when the file must be read
    // again after all, as ReadAgainAs says.
    std::optional<std::vector<Stock>> Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A whole file already in memory, fed in chunks of `chunk` bytes.
std::vector<Stock> ReadPriceFile(std::string_view bytes, std::size_t chunk = 1 << 16,
                                 PriceFileReader::Keep keep = PriceFileReader::Keep::kDays,
                                 Splits splits = Splits::kTaken);

// A file as it is read, never held whole; read again from its start when the
// reader asks. A regular file whose size or time of change is not the same
// at the end of the reading as at its start is a PriceFileError: it was cut
// or written to meanwhile, and its last row may be cut short. Standard input from a pipe cannot be read again: there the
// days are always kept, and a file that turns out to be Shift_JIS late is a
// PriceFileError that says so.
// Where `stop` is given and becomes true, the reading ends within a chunk of
// 64 KiB with ReadingStopped: a window that opens something new does not
// wait for a gigabyte it no longer wants.
struct ReadingStopped {};
std::vector<Stock> ReadPriceFile(std::FILE* file, PriceFileReader::Keep keep = PriceFileReader::Keep::kDays,
                                 std::size_t fewest_days = 4, Splits splits = Splits::kTaken,
                                 const std::atomic<bool>* stop = nullptr);

// The same, its days kept, for the stock of `code` alone where the file has
// a code column (Reading::only_code): that stock, or none where the file no
// longer holds it. Without a code column, the file's one stock.
std::vector<Stock> ReadStockOfFile(std::FILE* file, const std::optional<std::string>& code, Splits splits = Splits::kTaken,
                                   const std::atomic<bool>* stop = nullptr);

}  // namespace backtest
