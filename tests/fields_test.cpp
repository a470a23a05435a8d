/*
 * Tests how a line is read. FieldSplitter cuts it into fields, HeaderColumns finds the separator
 * and the date, close, volume, code and name columns, StockCode trims and narrows a code cell,
 * IsNote spots footer notes, and SortAndCheckDates orders days and refuses repeats. Split results
 * are compared through Joined, so a dropped empty field shows as a mismatch.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "price_files/dates.h"
#include "price_files/fields.h"
#include "price_files/price_file.h"

namespace {

// Brackets each field before joining, so {"a", ""} prints as [a][] and {"a"} as [a]. A plain join
// would print both alike.
std::string Joined(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) text += "[" + field + "]";
    return text;
}

// A quote opens a quoted field only as the field's first byte. Doubled quotes inside become one,
// text after the closing quote is kept, an unclosed quote runs to the record's end, and a quote
// mid-field is plain text.
TEST(FieldSplitter, QuotesOnlyAtTheStartOfAField) {
    struct Case {
        std::string record;
        char separator;
        std::size_t most;
        std::vector<std::string> fields;
    };
    // The largest size_t puts no cap on the field count, whereas 2 stops a,b,c,d after a and b.
    const std::size_t all = std::numeric_limits<std::size_t>::max();
    const Case cases[] = {
        {"a,b,c", ',', all, {"a", "b", "c"}},
        {"\"a,b\",c", ',', all, {"a,b", "c"}},
        {"\"a \"\"q\"\" b\",c", ',', all, {"a \"q\" b", "c"}},
        {"5\" screen,x", ',', all, {"5\" screen", "x"}},
        {"\"a\"b,c", ',', all, {"ab", "c"}},
        {"\"unclosed,x", ',', all, {"unclosed,x"}},
        {"a,,", ',', all, {"a", "", ""}},
        {"", ',', all, {""}},
        {"a\tb,c", '\t', all, {"a", "b,c"}},
        {"a,b,c,d", ',', 2, {"a", "b"}},
        // Separators found eight bytes at a time: at each place in a word,
        // across words, at the end, and bytes that differ from one only in
        // their high bit or by a carry.
        {"2024-01-05,7203,1000.5,120000", ',', all, {"2024-01-05", "7203", "1000.5", "120000"}},
        {"12345678,", ',', all, {"12345678", ""}},
        {"1234567,8", ',', all, {"1234567", "8"}},
        {"\xAC\x2D\x2B\x0C,\xAC\xAC\xAC\xACx", ',', all, {"\xAC\x2D\x2B\x0C", "\xAC\xAC\xAC\xACx"}},
        {"abcdefghijklmnopq;r", ';', all, {"abcdefghijklmnopq", "r"}},
        {"\x01\x01\x01\x01\x01\x01\x01\x01\x01\t", '\t', all, {"\x01\x01\x01\x01\x01\x01\x01\x01\x01", ""}},
    };
    // One splitter serves every case, so no earlier record may show up in a later result.
    backtest::FieldSplitter splitter;
    for (const auto& [record, separator, most, fields] : cases) {
        const auto split = splitter.Split(record, separator, most);
        EXPECT_EQ(Joined({split.begin(), split.end()}), Joined(fields)) << record;
    }
}

TEST(FieldSplitter, UnquotedRecordsSplitAtEverySeparator) {
    // The fixed seed repeats the same records on every run. Records are up to 39 bytes, and the
    // byte pool holds no quote, so every comma must separate fields.
    std::mt19937 random(7203);
    constexpr char kBytes[] = {',', ',', 'a', '0', '-', '\x80', '\xAC', '\xFF', '\x2B', '\x2D', '\x0C', '\0'};
    backtest::FieldSplitter splitter;
    for (int i = 0; i < 20'000; ++i) {
        std::string record(random() % 40, ' ');
        for (char& c : record) c = kBytes[random() % std::size(kBytes)];
        // The expected split starts with one empty field, so an empty record gives one empty field
        // and a trailing comma gives an empty last one.
        std::vector<std::string> expected(1);
        for (const char c : record) {
            if (c == ',') expected.emplace_back(); else expected.back() += c;
        }
        const auto split = splitter.Split(record, ',');
        ASSERT_EQ(Joined({split.begin(), split.end()}), Joined(expected)) << record;
    }
}

TEST(HeaderColumns, ByNameWhateverTheSeparator) {
    using Found = std::tuple<char, int, int, int, int, int>;  // separator, date, close, volume, code, name
    const int none = backtest::kNoColumn;
    // The separator is the one whose fields name the columns. Close and volume are both needed;
    // Date;Close has no volume and fails. Date, code and name may be kNoColumn, and for a repeated
    // name the first column wins.
    const std::pair<std::string, std::optional<Found>> cases[] = {
        {"Date,Open,High,Low,Close,Volume", Found{',', 0, 4, 5, none, none}},
        {"日付\t終値\t出来高", Found{'\t', 0, 1, 2, none, none}},
        {"コード;銘柄名;日付;終値(円);出来高（千株）", Found{';', 2, 3, 4, 0, 1}},
        {"Close,Volume", Found{',', none, 0, 1, none, none}},
        {"Symbol,Date,Close,Close,Volume", Found{',', 1, 2, 4, 0, none}},
        {"Date,Adj Close,Volume", std::nullopt},
        {"Date;Close", std::nullopt},
        {"", std::nullopt},
    };
    backtest::FieldSplitter splitter;
    for (const auto& [record, expected] : cases) {
        SCOPED_TRACE(record);
        const std::optional<backtest::Columns> columns = backtest::HeaderColumns(record, splitter);
        ASSERT_EQ(columns.has_value(), expected.has_value());
        if (!columns) continue;
        EXPECT_EQ(Found(columns->separator, columns->date, columns->close, columns->volume, columns->code,
                        columns->name),
                  *expected);
    }
}

TEST(StockCode, WithoutBlanksAndWithAsciiForFullWidth) {
    // Blanks, tabs and full-width spaces at either end are trimmed, and full-width letters and
    // digits become ASCII. Other text, such as a katakana name, passes unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"7203", "7203"},   {" 7203 ", "7203"}, {"７２０３", "7203"}, {"7203　", "7203"},
        {"ＡＢｃ", "ABc"},  {"トヨタ", "トヨタ"}, {"\t7203\t", "7203"}, {"", ""},
    };
    std::string buffer;
    for (const auto& [cell, code] : cases) EXPECT_EQ(backtest::StockCode(cell, buffer), code) << cell;
}

TEST(IsNote, WhatExportsPutUnderTheRows) {
    // After leading blanks, a reference mark, a hash or a note label makes a note. Data rows,
    // empty lines and plain words do not.
    for (const std::string line : {"※ 単位は円", "  # generated", "注: 出来高は株数", "\t注記"}) {
        EXPECT_TRUE(backtest::IsNote(line)) << line;
    }
    for (const std::string line : {"2024-01-05,1,1", "", "Note", "出来高"}) EXPECT_FALSE(backtest::IsNote(line)) << line;
}

// A date that comes again names its first line and the line it comes again
// on, whatever order the rows came in.
TEST(SortAndCheckDates, InDateOrderEachDateOnce) {
    struct Case {
        std::string name;
        std::vector<std::pair<int, std::uint32_t>> days;  // date, line
        std::vector<int> sorted;
        std::string fault;
    };
    const Case cases[] = {
        {"oldest first", {{20240104, 2}, {20240105, 3}, {20240109, 4}}, {20240104, 20240105, 20240109}, ""},
        {"newest first", {{20240109, 2}, {20240105, 3}, {20240104, 4}}, {20240104, 20240105, 20240109}, ""},
        {"shuffled", {{20240105, 2}, {20240109, 3}, {20240104, 4}}, {20240104, 20240105, 20240109}, ""},
        {"twice", {{20240104, 2}, {20240105, 3}, {20240105, 4}}, {}, "4: the date of line 3 comes again"},
        {"three times, newest first", {{20240105, 2}, {20240105, 3}, {20240104, 4}, {20240105, 5}}, {},
         "3: the date of line 2 comes again"},
    };
    for (const auto& [name, given, sorted, fault] : cases) {
        SCOPED_TRACE(name);
        backtest::TradingDays days;
        // Only the date and line vary between days; the two leading fields are held at 1.
        for (const auto& [date, line] : given) days.push_back({1, 1, date, line});
        try {
            backtest::SortAndCheckDates(days);
            std::vector<int> dates;
            for (const backtest::TradingDay& day : days) dates.push_back(day.date);
            EXPECT_EQ(dates, sorted);
            EXPECT_EQ(fault, "");
        } catch (const backtest::PriceFileError& error) {
            // The expected fault is line(), a colon and a space, then what(), compared whole.
            EXPECT_EQ(std::to_string(error.line()) + ": " + error.what(), fault);
        }
    }
}

}  // namespace
