#pragma once

// Backtesting the forecast on a stock's daily price history, as quote sites
// and brokers export it: which verdict the rules gave on each trading day
// and whether the next day's close rose or fell. Standard library only, but
// for the system's converter (iconv) to decode Shift_JIS; nothing here
// depends on the locale.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace backtest {

// A fault in a price file; `line` is the line of the file it is on, or 0
// when it belongs to no line (an undecodable file, too few trading days).
class PriceFileError : public std::runtime_error {
public:
    PriceFileError(std::size_t line, const std::string& what) : std::runtime_error(what), line_(line) {}
    std::size_t line() const { return line_; }

private:
    std::size_t line_;
};

// The file's bytes as UTF-8: UTF-8 stays as it is (less a byte-order mark);
// anything that is not valid UTF-8 is decoded as Shift_JIS (code page 932).
// Throws PriceFileError when it is neither.
std::string DecodeText(std::string bytes);

struct TradingDay {
    int date;            // YYYYMMDD
    std::string close;   // the cells as written, for the forecast
    std::string volume;
    double close_value;  // the close as ReadNumber reads it
};

// The trading days of a price file in UTF-8, in date order.
//
// The header is the first line that names a close column (Close, 終値) and a
// volume column (Volume, 出来高), trimmed and in any case; lines before it
// are skipped, and its separator (comma, tab or semicolon) is the file's.
// Fields may be double-quoted as in RFC 4180. The date column is named Date,
// 日付, 日付け or 年月日, or else is the first column if its first value is a
// date. Dates read YYYY-MM-DD, YYYY/M/D or YYYY年M月D日; rows may come in any
// order. A row whose close is empty or "-" is a day without trade and is
// dropped. Close and volume cells must each be wholly one number as
// ReadNumber reads it, blanks around it aside.
//
// Throws PriceFileError for: no header line, a row without the header's
// columns, a date that cannot be read, the same date twice, a cell that is
// not wholly a number or too large for a double, fewer than four trading days.
std::vector<TradingDay> ReadPriceFile(std::string_view text);

struct VerdictCounts {
    int days = 0;
    int rose = 0;
    int fell = 0;
    int unchanged = 0;
};

struct Report {
    std::array<VerdictCounts, 5> by_score;  // scores -2 to +2
    int first_date = 0;
    int last_date = 0;
    int called = 0;  // days with a falling or rising verdict, followed by a fall or a rise
    int hits = 0;    // those where the direction was the verdict's
    std::string_view latest;  // the verdict for the day after the last
};

// Forecasts each day d[t], t = 2 … n-2, from d[t], d[t-1], d[t-2] and counts
// what d[t+1]'s close did; a day whose sums leave the double range has no
// verdict and is not counted. `days` are in date order, at least four.
Report RunBacktest(const std::vector<TradingDay>& days);

// How likely a coin flip is to be right on at least `hits` of `called` days.
double ChanceOfAtLeast(int hits, int called);

// The report as tab-separated UTF-8 lines.
std::string FormatReport(const Report& report);

}  // namespace backtest
