/*
 * Turns the date cells of price files into YYYYMMDD integers, and checks the days a file gave.
 * ReadDate tries plain YYYY-MM-DD first. It then clears blanks, full-width digits and a trailing
 * weekday and tries the numeric forms, D-Mon-YY, era dates and Mon D, YYYY, in that order.
 * ReadDateCell adds spreadsheet serial numbers. The small readers pass an optional position along,
 * so that one missing piece makes every later step nullopt.
 */
#include "price_files/dates.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstddef>
#include <iterator>
#include <string>

#include "price_files/price_file_messages.h"
#include "price_files/text_encoding.h"

namespace backtest {
namespace {

// Reads `least` to `most` digits; returns the position after them.
std::optional<std::size_t> Digits(std::string_view text, std::size_t pos, std::size_t least, std::size_t most,
                                  int& value) {
    // Greedy up to `most`: Digits("20241230", 0, 4, 4) gives 2024 and position 4. With too few
    // digits `value` keeps what was read, but the result is nullopt.
    value = 0;
    std::size_t count = 0;
    while (pos < text.size() && count < most && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos++] - '0');
        ++count;
    }
    if (count < least) return std::nullopt;
    return pos;
}

std::optional<std::size_t> Literal(std::string_view text, std::optional<std::size_t> pos, std::string_view what) {
    // A failed step before stays failed. An empty `what` always matches, which the forms use where
    // nothing separates the parts.
    if (!pos || text.substr(*pos, what.size()) != what) return std::nullopt;
    return *pos + what.size();
}

bool ValidDate(int year, int month, int day) {
    // February has 29 here; the leap rule below takes the 29th away again. 1900-02-29 fails, since
    // 1900 is divisible by 100 and not by 400.
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[static_cast<std::size_t>(month - 1)]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

std::optional<int> DateOf(int year, int month, int day) {
    if (!ValidDate(year, month, day)) return std::nullopt;
    // 2024, 12, 30 gives 20241230.
    return year * 10000 + month * 100 + day;
}

// The English month that `text` names from `pos` on, whole or in its first
// three letters; its number, and where the name ends.
std::optional<std::pair<int, std::size_t>> EnglishMonth(std::string_view text, std::size_t pos) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "january", "february", "march", "april", "may", "june",
        "july", "august", "september", "october", "november", "december"};
    std::size_t end = pos;
    while (end < text.size() && AsciiLower(text[end]) >= 'a' && AsciiLower(text[end]) <= 'z') ++end;
    std::string name(text.substr(pos, end - pos));
    for (char& c : name) c = AsciiLower(c);
    for (std::size_t month = 0; month < kMonths.size(); ++month) {
        // A whole name or its first three letters: "Dec" and "December" match, "Sept" matches
        // nothing.
        if (name == kMonths[month] || (name.size() == 3 && kMonths[month].starts_with(name))) {
            return std::pair{static_cast<int>(month) + 1, end};
        }
    }
    return std::nullopt;
}

// D-Mon-YY or D-Mon-YYYY, as older quote sites wrote them.
std::optional<int> ReadDayMonthYear(std::string_view text) {
    int day = 0, year = 0;
    const auto pos = Literal(text, Digits(text, 0, 1, 2, day), "-");
    if (!pos) return std::nullopt;
    const auto month = EnglishMonth(text, *pos);
    // Here the month must be exactly its three letters: "5-Dec-24" reads, "5-December-24" does
    // not.
    if (!month || month->second != *pos + 3) return std::nullopt;
    const auto year_at = Literal(text, month->second, "-");
    const auto end = year_at ? Digits(text, *year_at, 2, 4, year) : std::nullopt;
    // A three-digit year is refused, as is anything after the year.
    if (!end || *end != text.size() || *end - *year_at == 3) return std::nullopt;
    // "5-Mar-68" is 2068, "5-Mar-69" 1969.
    if (*end - *year_at == 2) year += year < 69 ? 2000 : 1900;  // as POSIX %y reads them
    return DateOf(year, month->first, day);
}

// Mon D, YYYY, as American sites write them.
std::optional<int> ReadMonthDayYear(std::string_view text) {
    const auto month = EnglishMonth(text, 0);
    if (!month) return std::nullopt;
    int day = 0, year = 0;
    auto pos = Literal(text, month->second, " ");
    if (pos) pos = Digits(text, *pos, 1, 2, day);
    // The comma is optional: "Dec 30, 2024" and "Dec 30 2024" both read.
    if (pos && text.substr(*pos, 1) == ",") ++*pos;
    pos = Literal(text, pos, " ");
    if (pos) pos = Digits(text, *pos, 4, 4, year);
    if (!pos || *pos != text.size()) return std::nullopt;
    return DateOf(year, month->first, day);
}

// The text without a weekday in brackets at its end: (月), （月）, (Mon).
std::string_view WithoutWeekday(std::string_view text) {
    static constexpr std::array<std::string_view, 14> kWeekdays = {
        "月", "火", "水", "木", "金", "土", "日", "mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    for (const auto& [open, close] : {std::pair{"(", ")"}, std::pair{"（", "）"}}) {
        const std::string_view opening(open), closing(close);
        if (!text.ends_with(closing)) continue;
        const std::size_t at = text.rfind(opening);
        if (at == std::string_view::npos) continue;
        // What lies between the last opening bracket and the closing one, lowered so that "(Mon)"
        // and "(MON)" both match.
        std::string weekday(text.substr(at + opening.size(), text.size() - closing.size() - at - opening.size()));
        for (char& c : weekday) c = AsciiLower(c);
        for (const std::string_view known : kWeekdays) {
            // The blanks before the bracket go too: "2024/12/30 (月)" leaves "2024/12/30".
            if (weekday == known) return WithoutBlanks(text.substr(0, at));
        }
    }
    return text;
}

// Full-width digits and separators (２０２４／１２／３０) as ASCII ones; other
// characters as they are.
std::string_view AsciiDigits(std::string_view text, std::string& buffer) {
    // ASCII text is returned as it is; otherwise the result views `buffer`, which must outlive it.
    if (IsAscii(text)) return text;
    buffer.clear();
    for (std::size_t at = 0; at < text.size(); ++at) {
        // U+FF0D to U+FF19 are EF BC 8D to EF BC 99: －．／ and ０ to ９.
        if (at + 2 < text.size() && text.compare(at, 2, "\xEF\xBC") == 0 &&
            static_cast<unsigned char>(text[at + 2]) >= 0x8D && static_cast<unsigned char>(text[at + 2]) <= 0x99) {
            // ASCII '-' to '9' are 0x2D to 0x39, in the same order, so the third byte maps by one
            // offset: ２ is EF BC 92, and 0x92 - 0x8D + 0x2D is 0x32, '2'.
            buffer += static_cast<char>(static_cast<unsigned char>(text[at + 2]) - 0x8D + '-');
            at += 2;
        } else {
            buffer += text[at];
        }
    }
    return buffer;
}

// A date of a Japanese era, as Japanese forms and spreadsheets write it:
// 令和6年12月30日, 令和元年5月7日 (its first year), R6.12.30, H31/4/26.
std::optional<int> ReadEraDate(std::string_view text) {
    struct Era {
        std::string_view name, letter;
        int first_year;
    };
    static constexpr Era kEras[] = {
        {"令和", "R", 2019}, {"平成", "H", 1989}, {"昭和", "S", 1926}, {"大正", "T", 1912}, {"明治", "M", 1868}};
    for (const Era& era : kEras) {
        const bool named = text.starts_with(era.name);
        // The letter in either case: "R6.12.30" and "r6.12.30".
        if (!named && !(text.starts_with(era.letter) || text.starts_with(std::string(1, AsciiLower(era.letter[0]))))) {
            continue;
        }
        std::size_t pos = named ? era.name.size() : 1;
        // A year that starts at 1 lets 元 stand for the first year without reading a digit.
        int year = 1, month = 0, day = 0;
        std::optional<std::size_t> at = pos;
        if (named && text.substr(pos).starts_with("元")) {
            at = pos + std::string_view("元").size();
        } else {
            at = Digits(text, pos, 1, 2, year);
        }
        if (named) {
            at = Literal(text, at, "年");
            if (at) at = Digits(text, *at, 1, 2, month);
            at = Literal(text, at, "月");
            if (at) at = Digits(text, *at, 1, 2, day);
            at = Literal(text, at, "日");
        } else {
            // The same separator both times: "R6.12/30" fails.
            for (const std::string_view separator : {".", "/", "-"}) {
                std::optional<std::size_t> after = Literal(text, at, separator);
                if (after) after = Digits(text, *after, 1, 2, month);
                after = Literal(text, after, separator);
                if (after) after = Digits(text, *after, 1, 2, day);
                if (after) {
                    at = after;
                    break;
                }
                // Once the last separator has failed too, nothing matched.
                if (separator == "-") at = std::nullopt;
            }
        }
        // The first era whose name or letter begins the text decides. "Mar 5, 2024" starts with M
        // and fails here, so ReadDate moves on to its next reader.
        if (!at || *at != text.size() || year < 1) return std::nullopt;
        // 令和6 is 2019 + 6 - 1, 2024; DateOf then checks the month and day.
        return DateOf(era.first_year + year - 1, month, day);
    }
    return std::nullopt;
}

// Files come newest first or oldest first; only others need a real sort,
// which is done in place: a copy would double what the days cost.
void SortByDate(TradingDays& days) {
    const auto earlier = [](const TradingDay& a, const TradingDay& b) { return a.date < b.date; };
    // Equal dates next to each other still count as sorted; SortAndCheckDates finds them
    // afterwards.
    if (std::is_sorted(days.begin(), days.end(), earlier)) return;
    if (std::is_sorted(std::make_reverse_iterator(days.end()), std::make_reverse_iterator(days.begin()), earlier)) {
        // A newest-first file costs one pass instead of a sort.
        std::reverse(days.begin(), days.end());
        return;
    }
    std::sort(days.begin(), days.end(), earlier);
}

}  // namespace

std::optional<int> ReadDate(std::string_view text) {
    // YYYY-MM-DD, as most exports write it, without trying every form.
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    // "2024-02-30" returns nullopt here, without trying the other forms.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-' && digit(0) && digit(1) && digit(2) && digit(3) &&
        digit(5) && digit(6) && digit(8) && digit(9)) {
        const auto at = [&](std::size_t i) { return text[i] - '0'; };
        return DateOf(at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3), at(5) * 10 + at(6), at(8) * 10 + at(9));
    }
    std::string buffer;
    // The order matters: blanks go first, so that a weekday after blanks is still at the end.
    text = WithoutWeekday(AsciiDigits(WithoutBlanks(text), buffer));
    struct Form {
        std::string_view after_year, after_month, after_day;
        std::size_t least, most;
    };
    // "2024-12-30" needs two-digit parts and "2024/1/5" does not; "2024年1月5日"; "20241230" with
    // nothing between. "2024-1-5" reads in none of them.
    static constexpr Form kForms[] = {
        {"-", "-", "", 2, 2}, {"/", "/", "", 1, 2}, {"年", "月", "日", 1, 2}, {"", "", "", 2, 2}};
    for (const Form& form : kForms) {
        int year = 0, month = 0, day = 0;
        auto pos = Digits(text, 0, 4, 4, year);
        pos = Literal(text, pos, form.after_year);
        if (pos) pos = Digits(text, *pos, form.least, form.most, month);
        pos = Literal(text, pos, form.after_month);
        if (pos) pos = Digits(text, *pos, form.least, form.most, day);
        pos = Literal(text, pos, form.after_day);
        if (pos && *pos == text.size() && ValidDate(year, month, day)) return year * 10000 + month * 100 + day;
    }
    // Each reader gets its turn only after every numeric form has failed.
    if (const std::optional<int> date = ReadDayMonthYear(text)) return date;
    if (const std::optional<int> date = ReadEraDate(text)) return date;
    return ReadMonthDayYear(text);
}

std::optional<int> ReadDateCell(std::string_view text) {
    if (const std::optional<int> date = ReadDate(text)) return date;
    // A spreadsheet's serial number: days since 1899-12-30, as Excel counts
    // them after February 1900. Only five digits, 1927-05-18 to 2173-10-13:
    // a YYYYMMDD with a digit left out must stay a fault, not a far year.
    std::string buffer;
    // The serial number reads like any other cell, full-width digits and blanks aside.
    const std::string_view digits = AsciiDigits(WithoutBlanks(text), buffer);
    int serial = 0;
    const auto end = Digits(digits, 0, 5, 5, serial);
    // Exactly five digits, and not under 10000. "45656" reads; "01234" and "2024123" do not.
    if (!end || *end != digits.size() || serial < 10000) return std::nullopt;
    // Days from 1970-01-01 to a civil date, as Howard Hinnant's algorithm
    // turns them back: 1899-12-30 is day -25569.
    const long z = serial - 25569 + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long day_of_era = z - era * 146097;
    const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long shifted_month = (5 * day_of_year + 2) / 153;
    const long day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    // Month 0 is March; the 10th and 11th are January and February, counted in the next civil year
    // below.
    const long month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return static_cast<int>(year * 10000 + month * 100 + day);
}

void SortAndCheckDates(TradingDays& days) {
    // Sorting first puts equal dates next to each other, so one pass finds them.
    SortByDate(days);
    for (std::size_t i = 1; i < days.size(); ++i) {
        if (days[i].date != days[i - 1].date) continue;
        std::uint32_t first = std::min(days[i].line, days[i - 1].line);
        std::uint32_t again = std::max(days[i].line, days[i - 1].line);
        // The earliest repeated date is reported, with the two smallest lines among all its days:
        // the first place it appeared, and the first place it appeared again.
        for (std::size_t j = i + 1; j < days.size() && days[j].date == days[i].date; ++j) {
            const std::uint32_t line = days[j].line;
            if (line < first) {
                again = first;
                first = line;
            } else if (line < again) {
                again = line;
            }
        }
        throw DateAgain(again, first);
    }
}

void CheckDays(TradingDays& days, std::size_t fewest) {
    // A file that both repeats a date and has too few days is reported for the repeat.
    SortAndCheckDates(days);
    if (days.size() < fewest) throw TooFewDays(days.size());
}

std::string DateText(int date) {
    char text[16];
    // 20241230 gives "2024-12-30".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

}  // namespace backtest
