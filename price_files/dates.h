#pragma once

// The dates of price files, as brokers, quote sites and spreadsheets write
// them, and the order of a stock's days.

#include <optional>
#include <string>
#include <string_view>

#include "counting/trading_days.h"

namespace backtest {

// A date as YYYYMMDD, from YYYY-MM-DD, YYYY/M/D, YYYY年M月D日, YYYYMMDD,
// D-Mon-YY, D-Mon-YYYY or Mon D, YYYY (English month names, whole or cut to
// three letters, in any case; two-digit years 69 to 99 are 19xx, 00 to 68
// 20xx), with blanks around it, and each may end in a weekday in brackets:
// "2024/12/30(月)", "2024年12月30日 (月)", "2024-12-30（Mon）". The weekday
// is not checked against the date. None for anything else, or a day that no
// calendar has.
// Also, as Japanese forms and spreadsheets write them: full-width digits and
// separators (２０２４／１２／３０), and dates of an era: 令和6年12月30日,
// 令和元年5月7日, 平成31年4月26日, R6.12.30, H31.4.26 (明治 M, 大正 T, 昭和 S,
// 平成 H, 令和 R; the separator may be ., / or -).
std::optional<int> ReadDate(std::string_view text);

// A cell of a column named as the date's: what ReadDate reads, or a
// spreadsheet's serial number of five digits, a day from 1927-05-18 to
// 2173-10-13 (45656 is 2024-12-30). A column found by its first value holding a date reads only
// what ReadDate reads, so that a code such as 7203 is never taken for one.
std::optional<int> ReadDateCell(std::string_view text);

// YYYYMMDD as YYYY-MM-DD.
std::string DateText(int date);

// In date order, each date once: files come newest first, oldest first or
// shuffled, and are sorted in place, since a copy would double what the
// days cost. A date that comes again throws the fault of its second line,
// naming its first, whatever order the sort left them in.
void SortAndCheckDates(TradingDays& days);

// The same, and a fault unless there are `fewest` days: the 4 a backtest needs.
void CheckDays(TradingDays& days, std::size_t fewest = 4);

}  // namespace backtest
