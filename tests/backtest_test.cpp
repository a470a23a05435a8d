#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <tuple>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "backtest.h"
#include "cells.h"
#include "dates.h"
#include "forecast.h"
#include "reports.h"
#include "shown_text.h"

namespace {

using backtest::PriceFileError;
using backtest::ReadPriceFile;

std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(FIXTURE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The days of a file of one stock.
backtest::TradingDays Read(const std::string& bytes, std::size_t chunk = 1 << 16) {
    std::vector<backtest::Stock> stocks = ReadPriceFile(bytes, chunk);
    EXPECT_EQ(stocks.size(), 1U);
    return std::move(stocks.front().days);
}

struct Day {
    int date;
    double close;
    double volume;
};

void ExpectDays(const backtest::TradingDays& days, const std::vector<Day>& expected) {
    ASSERT_EQ(days.size(), expected.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(expected[i].date);
        EXPECT_EQ(days[i].date, expected[i].date);
        EXPECT_EQ(days[i].close, expected[i].close);
        EXPECT_EQ(days[i].volume, expected[i].volume);
    }
}

// The fault a file gives, as "LINE: MESSAGE", or "" when it reads.
std::string FaultOf(const std::string& file, std::size_t chunk = 1 << 16) {
    try {
        ReadPriceFile(file, chunk);
        return "";
    } catch (const PriceFileError& error) {
        return std::to_string(error.line()) + ": " + error.what();
    }
}

TEST(ReadPriceFile, ShiftJisWithATitleLineQuotedGroupingAndNewestFirst) {
    ExpectDays(Read(Fixture("sjis_descending.csv")), {
                                                         {20231229, 1230, 870000},
                                                         {20240104, 1255, 1020300},
                                                         {20240105, 1260, 980000},
                                                         {20240109, 1240, 1100000},
                                                         {20240110, 1250, 1234500},
                                                     });
}

TEST(ReadPriceFile, TabsWithAByteOrderMarkAndAnUnnamedDateColumn) {
    ExpectDays(Read(Fixture("bom.tsv")), {
                                             {20240301, 100, 1000},
                                             {20240304, 101.5, 1100},
                                             {20240305, 99, 900},
                                             {20240306, 99, 1200},
                                         });
}

// RFC 4180's own examples: quoted fields with separators, doubled quotes and
// line breaks inside, CRLF line ends, a last line without one.
TEST(ReadPriceFile, QuotedFieldsAsRfc4180HasThem) {
    const std::string file =
        "Date,Name,Close,Volume\r\n"
        "2024-01-04,\"aaa\",\"1\",\"10\"\r\n"
        "2024-01-05,\"b\r\nbb\",2,20\r\n"
        "2024-01-09,\"b\"\"bb\",3,30\r\n"
        "2024-01-10,\"x, y\",4,\"4\"\"0\"";
    try {
        Read(file);
        FAIL() << "a volume of 4\"0 was taken for a number";
    } catch (const PriceFileError& error) {
        EXPECT_EQ(error.line(), 6U);  // the quoted line break counts as a line
        EXPECT_STREQ(error.what(), "the volume \"4\"0\" is not a number alone");
    }
    ExpectDays(Read(file.substr(0, file.size() - 5) + "40\""), {
                                                                    {20240104, 1, 10},
                                                                    {20240105, 2, 20},
                                                                    {20240109, 3, 30},
                                                                    {20240110, 4, 40},
                                                                });
}

TEST(ReadPriceFile, DaysWithoutTradeAreDroppedAndHeaderNamesMatchLoosely) {
    const std::string file =
        "  DATE ;Adj Close; close ;VOLUME\n"
        "2024/1/4;9;100;1000\n"
        "2024/1/5;9;-;0\n"
        "2024/1/9;9;;\n"
        "2024/1/10;9; 101 ;1100\n"
        "\n"
        "2024/1/11;9;¥102;１２００\n"
        "2024/1/12;9;103;1,300\n";
    ExpectDays(Read(file), {
                               {20240104, 100, 1000},
                               {20240110, 101, 1100},
                               {20240111, 102, 1200},
                               {20240112, 103, 1300},
                           });
}

TEST(ReadPriceFile, EveryFaultNamesItsLine) {
    const std::string head = "Date,Close,Volume\n";
    const std::string good = "2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,4,4\n";
    struct FaultCase {
        std::string file;
        std::size_t line;
        std::string message;
    };
    const FaultCase cases[] = {
        {"Date,Open,Close\n2024-01-04,1,1\n", 0,
         "no header line names a close column (Close, 終値) and a volume column (Volume, 出来高)"},
        {"x,Close,Volume\nabc,1,1\n", 1,
         "no date column (Date, 日付, 日付け, 年月日), and the first column does not hold dates"},
        {head + good + "2024-02-30,5,5\n", 6, "the date \"2024-02-30\" cannot be read"},
        {head + good + "2024/13/1,5,5\n", 6, "the date \"2024/13/1\" cannot be read"},
        {head + good + "24-01-11,5,5\n", 6, "the date \"24-01-11\" cannot be read"},
        {head + good + "2024-1-11,5,5\n", 6, "the date \"2024-1-11\" cannot be read"},
        {head + good + "2024-01-05,5,5\n", 6, "the date of line 3 comes again"},
        // Unsorted rows are sorted in place, which leaves equal dates in any
        // order; the message still names the date's first two lines.
        {head + "2024-01-09,1,1\n2024-01-04,1,1\n2024-01-11,1,1\n2024-01-09,2,2\n2024-01-05,1,1\n2024-01-09,3,3\n",
         5, "the date of line 2 comes again"},
        {head + good + "2024-01-11,12ドル,5\n", 6, "the close \"12ドル\" is not a number alone"},
        {head + good + "2024-01-11,5,1.2MM\n", 6, "the volume \"1.2MM\" is not a number alone"},
        {head + good + "2024-01-11,5,株3\n", 6, "the volume \"株3\" is not a number alone"},
        {head + good + "2024-01-11,5,万\n", 6, "the volume \"万\" is not a number alone"},
        {head + good + "2024-01-11,1e305万,5\n", 6, "the close \"1e305万\" is too large"},
        {head + good + "2024-01-11,abc,5\n", 6, "the close \"abc\" is not a number alone"},
        {head + good + "2024-01-11,5,\n", 6, "the volume \"\" is not a number alone"},
        {head + good + "2024-01-11,1e400,5\n", 6, "the close \"1e400\" is too large"},
        // A short row or a note is a footer only where no row follows it.
        {head + good + "2024-01-11,5\n2024-01-12,5,5\n", 6, "the row has 2 fields, too few for the header's columns"},
        {head + good + "※ note,,\n\n2024-01-12,5,5\n", 6, "a note (※, #, 注) comes before more rows"},
        {head + "2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,-,3\n2024-01-10,4,4\n", 0,
         "3 trading days; a backtest needs at least 4"},
        {"\xff\xff\x00\x00", 1, "the file is neither UTF-8 nor Shift_JIS"},
        {"\xff\xfe" + std::string("D\0\x00\xDC", 4), 1, "the UTF-16 text has half a character"},
        {"\xfe\xff" + std::string("\0D\0", 3), 1, "the UTF-16 text has half a character"},
        {head + good + "2024-01-11,5,\xff\xfe\n", 6, "the file is neither UTF-8 nor Shift_JIS"},
    };
    for (const auto& [file, line, message] : cases) {
        SCOPED_TRACE(file);
        try {
            Read(file);
            ADD_FAILURE() << "no fault found";
        } catch (const PriceFileError& error) {
            EXPECT_EQ(error.line(), line);
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(ReadPriceFile, DatesAsExportsWriteThem) {
    const std::pair<std::string, int> cases[] = {
        {"2024-01-05", 20240105}, {"2024/1/5", 20240105}, {"2024年1月5日", 20240105}, {"20240105", 20240105},
        {"19-Sep-03", 20030919}, {"5-jan-1999", 19990105}, {"05-JAN-69", 19690105}, {"31-Dec-68", 20681231},
        {"29-Feb-00", 20000229}, {" 1-Mar-2024 ", 20240301},
        {"2024011", 0}, {"202401055", 0}, {"20240230", 0}, {"32-Jan-03", 0}, {"19-Sept-03", 0},
        {"19-Foo-03", 0}, {"19-Sep-003", 0}, {"29-Feb-01", 0}, {"Sep-19-03", 0},
    };
    const std::string rows = "2024-02-01,1,1\n2024-02-02,2,2\n2024-02-05,3,3\n";
    for (const auto& [date, expected] : cases) {
        SCOPED_TRACE(date);
        const std::string file = "Date,Close,Volume\n" + rows + date + ",4,4\n";
        if (expected == 0) {
            EXPECT_EQ(FaultOf(file), "5: the date \"" + date + "\" cannot be read");
        } else {
            const backtest::TradingDays days = Read(file);
            const auto row = std::find_if(days.begin(), days.end(), [](const auto& day) { return day.line == 5; });
            ASSERT_NE(row, days.end());
            EXPECT_EQ(row->date, expected);
        }
    }
}

// Hostile input costs a bounded amount and ends in one short line.
TEST(ReadPriceFile, HostileInputIsBoundedAndShownInOneShortLine) {
    const std::string head = "Date,Close,Volume\n";
    const std::string good = "2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,4,4\n";
    const std::string megabyte(backtest::kMaxLineBytes + 1, 'x');
    std::string titles;
    for (int i = 0; i < 100; ++i) titles += "title\n";
    const std::pair<std::string, std::string> cases[] = {
        // An unclosed quote used to take the rest of the file into one cell,
        // and the message with it.
        {head + good + "2024-01-11,5,\"6\n" + good + megabyte, "6: a quote opens on this line and is never closed"},
        {head + good + "2024-01-11,5,\"6\n2024-01-12,7,8\n", "6: a quote opens on this line and is never closed"},
        {head + "\"2024-01-04,1,1\n" + good, "2: a quote opens on this line and is never closed"},
        {head + good + megabyte + "\n", "6: the line is too long (over 1 MiB)"},
        {std::string(3 * backtest::kMaxLineBytes, '\0'), "1: the line is too long (over 1 MiB)"},
        {std::string(3 * backtest::kMaxLineBytes / 2, ','), "1: the line is too long (over 1 MiB)"},
        {titles + head + good,
         "0: no header line in the first 100 names a close column (Close, 終値) and a volume column (Volume, 出来高)"},
        {head + good + "2024-01-11,\"1\n\t\x01\x7f\xc2\x85\",5\n",
         "6: the close \"1\\n\\t\\x01\\x7f\\u0085\" is not a number alone"},
        {head + good + "2024-01-11,5," + std::string(60, '9') + "x\n",
         "6: the volume \"" + std::string(40, '9') + "…\" is not a number alone"},
    };
    for (const auto& [file, fault] : cases) {
        SCOPED_TRACE(file.substr(0, 80));
        EXPECT_EQ(FaultOf(file), fault);
    }
    // The last line fits: a line of exactly 1 MiB is read.
    EXPECT_EQ(FaultOf(titles.substr(0, 6 * 98) + head + good + std::string(backtest::kMaxLineBytes, ' ') + "\n"),
              "");
}

// A quote inside an unquoted cell used to open a quoted field, and the
// lines after it vanished into that cell.
TEST(ReadPriceFile, OnlyAQuoteThatBeginsAFieldOpensAQuotedOne) {
    const std::string head = "Date,Name,Close,Volume\n";
    const std::pair<std::string, std::vector<Day>> cases[] = {
        {head + "2024-01-04,5\" screen,1,1\n2024-01-05,TV,2,2\n2024-01-09,x,3,3\n2024-01-10,y,4,4\n",
         {{20240104, 1, 1}, {20240105, 2, 2}, {20240109, 3, 3}, {20240110, 4, 4}}},
        {head + "2024-01-04,32\" TV \"new\",1,1\n2024-01-05,a\"b,2,2\n2024-01-09,\"c\"d,3,3\n2024-01-10,\",\"\"\n\",4,4\n",
         {{20240104, 1, 1}, {20240105, 2, 2}, {20240109, 3, 3}, {20240110, 4, 4}}},
        {"title \"x\ny\nDate,Close,Volume\n2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,4,4\n",
         {{20240104, 1, 1}, {20240105, 2, 2}, {20240109, 3, 3}, {20240110, 4, 4}}},
    };
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        ExpectDays(Read(file), expected);
    }
}

// The same code written with other blanks or widths was sometimes one stock
// and sometimes two.
TEST(ReadPriceFile, ACodeIsOneStockWhateverItsBlanksAndWidths) {
    const std::string file =
        "Date,Code,Close,Volume\n"
        "2024-01-04,7203,1,1\n2024-01-05, 7203,2,2\n2024-01-09,7203\xE3\x80\x80,3,3\n"
        "2024-01-10,\xEF\xBC\x97\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x93,4,4\n2024-01-11,\xC2\xA0" "7203\t,5,5\n"
        "2024-01-04,\xEF\xBC\xA1\xEF\xBD\x82" "c,1,1\n2024-01-05,Abc,2,2\n2024-01-09,\"Abc \",3,3\n2024-01-10,Abc,4,4\n"
        "2024-01-04,\xE3\x83\x88\xE3\x83\xA8\xE3\x82\xBF,1,1\n";
    const std::vector<backtest::Stock> stocks = ReadPriceFile(file);
    ASSERT_EQ(stocks.size(), 3U);
    EXPECT_EQ(stocks[0].code, "7203");
    EXPECT_EQ(stocks[0].days.size(), 5U);
    EXPECT_EQ(stocks[1].code, "Abc");
    EXPECT_EQ(stocks[1].days.size(), 4U);
    EXPECT_EQ(stocks[2].code, "\xE3\x83\x88\xE3\x83\xA8\xE3\x82\xBF");  // トヨタ, as it was
    EXPECT_TRUE(stocks[2].fault.has_value());
}

// However the bytes arrive, the same days or the same fault.
TEST(ReadPriceFile, ChunksOfAnySizeReadAlike) {
    const std::string files[] = {Fixture("sjis_descending.csv"), Fixture("bom.tsv"),
                                 "Date,Close,Volume\r\n2024-01-04,1,\"1\r\n0\"\r\n2024-01-05,2,2\r\n",
                                 "Date,Name,Close,Volume\n2024-01-04,5\" screen,1,1\n2024-01-05,\"a\"\"\nb\",2,2\n"};
    for (const std::string& file : files) {
        const std::string whole = FaultOf(file, file.size());
        const backtest::TradingDays days = whole.empty() ? Read(file) : backtest::TradingDays{};
        for (std::size_t chunk = 1; chunk <= file.size(); ++chunk) {
            SCOPED_TRACE(file.substr(0, 20) + " in chunks of " + std::to_string(chunk));
            ASSERT_EQ(FaultOf(file, chunk), whole);
            if (!whole.empty()) continue;
            const backtest::TradingDays chunked = Read(file, chunk);
            ASSERT_EQ(chunked.size(), days.size());
            for (std::size_t i = 0; i < days.size(); ++i) {
                EXPECT_EQ(chunked[i].date, days[i].date);
                EXPECT_EQ(chunked[i].close, days[i].close);
                EXPECT_EQ(chunked[i].line, days[i].line);
            }
        }
    }
}

// A file's rows as date, close and volume, each with a code when given.
std::string Rows(const std::vector<std::tuple<std::string, int, int>>& rows, const char* code = nullptr) {
    std::string file = code ? "Date,Code,Close,Volume\n" : "Date,Close,Volume\n";
    for (const auto& [date, close, volume] : rows) {
        file += date + (code ? std::string(",") + code : "") + "," + std::to_string(close) + "," +
                std::to_string(volume) + "\n";
    }
    return file;
}

// What a file gives, a line per stock: its code, and its fault or its report.
std::string Outcome(const std::string& file, std::size_t chunk, backtest::PriceFileReader::Keep keep) {
    try {
        std::string outcome;
        for (const backtest::Stock& stock : ReadPriceFile(file, chunk, keep)) {
            outcome += stock.code.value_or("-") + ": ";
            if (stock.fault) {
                outcome += std::to_string(stock.fault->line()) + ": " + stock.fault->what() + "\n";
            } else {
                char sums[64];
                std::snprintf(sums, sizeof sums, "%a %a", stock.report.move_after_no_change,
                              stock.report.move_after_other);
                outcome += backtest::FormatReport(stock.report) + sums + "\n";
            }
            if (keep == backtest::PriceFileReader::Keep::kReportsOnly) {
                EXPECT_TRUE(stock.days.empty());
            }
        }
        return outcome;
    } catch (const PriceFileError& error) {
        return std::to_string(error.line()) + ": " + error.what();
    }
}

// Counting each stock's days as they come gives what sorting the kept days
// gives: while a stock's rows keep date order, when they leave it within its
// first three days (newest first), and when they leave it later, which the
// file must be read again for.
TEST(ReadPriceFile, CountingDaysAsTheyComeGivesWhatKeepingThemGives) {
    const std::string dup_late = Rows({{"2024-01-04", 10, 5}, {"2024-01-05", 12, 6}, {"2024-01-09", 11, 9},
                                       {"2024-01-10", 13, 7}, {"2024-01-11", 12, 8}, {"2024-01-10", 14, 7}});
    const std::string files[] = {
        Rows({{"2024-01-04", 10, 5}, {"2024-01-05", 12, 6}, {"2024-01-09", 11, 9}, {"2024-01-10", 13, 7},
              {"2024-01-11", 12, 8}, {"2024-01-12", 9, 9}, {"2024-01-15", 10, 4}}),
        Rows({{"2024-01-15", 10, 4}, {"2024-01-12", 9, 9}, {"2024-01-11", 12, 8}, {"2024-01-10", 13, 7},
              {"2024-01-09", 11, 9}, {"2024-01-05", 12, 6}, {"2024-01-04", 10, 5}}),
        Rows({{"2024-01-05", 12, 6}, {"2024-01-04", 10, 5}, {"2024-01-09", 11, 9}, {"2024-01-10", 13, 7},
              {"2024-01-11", 12, 8}, {"2024-01-12", 9, 9}}),
        Rows({{"2024-01-05", 12, 6}, {"2024-01-09", 11, 9}, {"2024-01-10", 13, 7}, {"2024-01-11", 12, 8},
              {"2024-01-12", 9, 9}, {"2024-01-04", 10, 5}, {"2024-01-15", 10, 4}}),
        dup_late,
        Rows({{"2024-01-04", 10, 5}, {"2024-01-05", 12, 6}, {"2024-01-04", 11, 9}}),
        // Codes interleaved by date, one of them out of order late, one too short.
        "Date,Code,Close,Volume\n2024-01-04,A,10,5\n2024-01-04,B,20,5\n2024-01-04,C,1,1\n"
        "2024-01-05,A,12,6\n2024-01-05,B,19,6\n2024-01-09,A,11,9\n2024-01-09,B,21,9\n"
        "2024-01-10,A,13,7\n2024-01-10,B,22,7\n2024-01-11,A,12,8\n2024-01-11,B,20,8\n2024-01-08,B,18,3\n",
        Rows({{"2024-01-04", 10, 5}, {"2024-01-05", 12, 6}, {"2024-01-09", 11, 9}}),
        // Shift_JIS found late (half-width katakana read as UTF-8 first), and out of order late.
        "\xC3\xBD,Date,Close,Volume\n\xC3\xBD,2024-01-04,1,1\n2x,2024-01-05,2,2\n3x,2024-01-09,3,3\n"
        "4x,2024-01-10,4,4\n5x,2024-01-08,5,5\n\x8F\x49\x92\x6C,2024-01-11,4,\x82\x50\n",
    };
    for (const std::string& file : files) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, file.size()}) {
            SCOPED_TRACE(file + " in chunks of " + std::to_string(chunk));
            const std::string kept = Outcome(file, chunk, backtest::PriceFileReader::Keep::kDays);
            EXPECT_EQ(Outcome(file, chunk, backtest::PriceFileReader::Keep::kReportsOnly), kept);
        }
    }
    // The reports are the days' backtests, and faults name their lines.
    const std::vector<backtest::Stock> stocks = ReadPriceFile(files[0]);
    EXPECT_EQ(backtest::FormatReport(stocks.front().report), backtest::FormatReport(backtest::RunBacktest(stocks.front().days)));
    EXPECT_EQ(Outcome(dup_late, 1, backtest::PriceFileReader::Keep::kReportsOnly), "7: the date of line 5 comes again");
}

// A pipe cannot be read again: its days are kept from the start, so that
// rows leaving date order late still read.
TEST(ReadPriceFile, APipeIsReadOnceWhateverTheOrderOfItsRows) {
    const std::string file = Rows({{"2024-01-05", 12, 6}, {"2024-01-09", 11, 9}, {"2024-01-10", 13, 7},
                                   {"2024-01-11", 12, 8}, {"2024-01-12", 9, 9}, {"2024-01-04", 10, 5}});
    int ends[2];
#ifdef _WIN32
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
#else
    ASSERT_EQ(pipe(ends), 0);
#endif
    ASSERT_EQ(write(ends[1], file.data(), static_cast<unsigned>(file.size())), static_cast<int>(file.size()));
    close(ends[1]);
    std::FILE* pipe_end = fdopen(ends[0], "rb");
    ASSERT_NE(pipe_end, nullptr);
    const std::vector<backtest::Stock> stocks = ReadPriceFile(pipe_end, backtest::PriceFileReader::Keep::kReportsOnly);
    std::fclose(pipe_end);
    ASSERT_EQ(stocks.size(), 1U);
    EXPECT_TRUE(stocks.front().days.empty());
    EXPECT_EQ(stocks.front().report.first_date, 20240104);
    EXPECT_EQ(FormatReport(stocks.front().report),
              FormatReport(ReadPriceFile(file, 1 << 16, backtest::PriceFileReader::Keep::kDays).front().report));
}

// Shift_JIS whose first lines that are not ASCII are valid UTF-8 as well
// (half-width katakana): they are read as UTF-8 until a later line shows the
// file is not, and the file is then read again, from a file by seeking back.
TEST(ReadPriceFile, ShiftJisFoundLateIsReadAgainFromTheStart) {
    // "ﾃｽ" (0xC3 0xBD) is also UTF-8's "ý"; 終値 (0x8F 0x49 0x92 0x6C) and the
    // full-width "１" (0x82 0x50) are not UTF-8.
    const std::string file =
        "\xC3\xBD,Date,Close,Volume\n"
        "\xC3\xBD,2024-01-04,1,1\n2x,2024-01-05,2,2\n3x,2024-01-09,3,3\n"
        "\x8F\x49\x92\x6C,2024-01-10,4,\x82\x50\n";
    const std::vector<Day> expected = {{20240104, 1, 1}, {20240105, 2, 2}, {20240109, 3, 3}, {20240110, 4, 1}};
    ExpectDays(Read(file), expected);
    std::FILE* stored = std::tmpfile();
    ASSERT_NE(stored, nullptr);
    std::fwrite(file.data(), 1, file.size(), stored);
    std::rewind(stored);
    ExpectDays(ReadPriceFile(stored).front().days, expected);
    std::fclose(stored);
}

TEST(RunBacktest, CountsWhatFollowedEachVerdict) {
    // Closes, volumes day by day; the forecasts are for days 2 to 4.
    const backtest::TradingDays days = {
        {100, 1000, 20240101, 2}, {110, 2000, 20240102, 3}, {120, 3000, 20240103, 4},
        {110, 2000, 20240104, 5}, {115, 1000, 20240105, 6}, {115, 1000, 20240108, 7},
    };
    const backtest::Report report = backtest::RunBacktest(days);
    // Day 2: 120 after 110 after 100, volumes rising: -2, then a fall (a hit).
    // Day 3: 110 after 120 after 110: yesterday the peak, and today below both
    //        means (2333, 113.3): +2, then a rise (a hit).
    // Day 4: 115 after 110 after 120: a recovery below 120; the close mean 115
    //        equals today's: +1, then unchanged.
    EXPECT_EQ(report.by_score[0].days, 1);
    EXPECT_EQ(report.by_score[0].fell, 1);
    EXPECT_EQ(report.by_score[4].days, 1);
    EXPECT_EQ(report.by_score[4].rose, 1);
    EXPECT_EQ(report.by_score[3].days, 1);
    EXPECT_EQ(report.by_score[3].unchanged, 1);
    EXPECT_EQ(report.called, 2);
    EXPECT_EQ(report.hits, 2);
    EXPECT_EQ(report.first_date, 20240101);
    EXPECT_EQ(report.last_date, 20240108);
    EXPECT_EQ(report.latest, "明日は大きな変化はないでしょう");  // 115 after 115 after 110: no rule holds
}

// The backtest works each cell out once, as it reads it; its verdicts must
// still be RunForecast's on the three days' texts.
TEST(RunBacktest, VerdictsAreRunForecasts) {
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"0.1", "1e308"}, {"0.1", "1e308"}, {"0.1", "\"1,000\""}, {"１２０", "3000"},
        {"1.7976931348623157e308", "2000"}, {"1.7976931348623157e308", "1000"},
        {" 95.50", "¥800"}, {"100", "900"}, {"90", "1000"},
    };
    std::string file = "Date,Close,Volume\n";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        file += "2024-01-" + std::to_string(10 + i) + "," + cells[i].first + "," + cells[i].second + "\n";
    }
    const auto unquoted = [](std::string text) {
        std::erase(text, '"');
        return text;
    };
    std::array<backtest::VerdictCounts, 5> expected{};
    for (std::size_t today = 2; today + 1 < cells.size(); ++today) {
        forecast::ForecastEntries entries;
        for (std::size_t day = 0; day < forecast::kDays; ++day) {
            entries.owarine[day] = unquoted(cells[today - day].first);
            entries.dekidaka[day] = unquoted(cells[today - day].second);
        }
        const forecast::ForecastResult result = forecast::RunForecast(entries);
        if (result.has_verdict) ++expected[static_cast<std::size_t>(forecast::ScoreOf(result.rules) + 2)].days;
    }
    const backtest::Report report = backtest::RunBacktest(Read(file));
    for (std::size_t score = 0; score < expected.size(); ++score) {
        SCOPED_TRACE(score);
        EXPECT_EQ(report.by_score[score].days, expected[score].days);
    }
    int counted = 0;
    for (const auto& counts : report.by_score) counted += counts.days;
    EXPECT_LT(counted, 6);  // the sums of the largest closes leave the double range
}

TEST(ChanceOfAtLeast, IsTheBinomialTail) {
    struct ChanceCase {
        int hits, called;
        double chance;
    };
    const ChanceCase cases[] = {
        {0, 0, 1.0}, {1, 1, 0.5}, {2, 2, 0.25}, {0, 10, 1.0}, {5, 10, 638.0 / 1024}, {10, 10, 1.0 / 1024},
    };
    for (const auto& [hits, called, chance] : cases) {
        SCOPED_TRACE(std::to_string(hits) + " of " + std::to_string(called));
        EXPECT_NEAR(backtest::ChanceOfAtLeast(hits, called), chance, 1e-12);
    }
    // Long files: no overflow, and a clear edge over chance shows.
    EXPECT_NEAR(backtest::ChanceOfAtLeast(50000, 100000), 0.5, 0.01);
    EXPECT_LT(backtest::ChanceOfAtLeast(51000, 100000), 1e-9);
    // Far below the middle the first terms underflow to 0; the chance is still all but 1.
    EXPECT_NEAR(backtest::ChanceOfAtLeast(10, 100000), 1.0, 1e-12);
    EXPECT_NEAR(backtest::ChanceOfAtLeast(49000, 100000), 1.0, 1e-9);
}

}  // namespace

namespace {

TEST(ChanceOfAtLeast, WithAnyChanceOfSuccess) {
    struct ChanceCase {
        int hits, called;
        double p, chance;
    };
    const ChanceCase cases[] = {
        {3, 3, 0.2, 0.008},         {0, 5, 0.3, 1.0},        {1, 1, 0.9, 0.9},
        {2, 4, 0.25, 0.26171875},   {6, 5, 0.5, 0.0},        {2, 4, 0.0, 0.0},
        {2, 4, 1.0, 1.0},           {1, 100000, 0.7, 1.0},
    };
    for (const auto& [hits, called, p, chance] : cases) {
        SCOPED_TRACE(std::to_string(hits) + " of " + std::to_string(called) + " at " + std::to_string(p));
        EXPECT_NEAR(backtest::ChanceOfAtLeast(hits, called, p), chance, 1e-12);
    }
}

TEST(WilsonInterval, AsTheScoreIntervalHasIt) {
    struct IntervalCase {
        int hits, called;
        double low, high;
    };
    // The first row is the r-cran-timeseries Microsoft report's 96 of 185.
    const IntervalCase cases[] = {
        {96, 185, 0.44727, 0.58980}, {0, 10, 0.0, 0.27754}, {10, 10, 0.72246, 1.0}, {5, 10, 0.23659, 0.76341},
    };
    for (const auto& [hits, called, low, high] : cases) {
        SCOPED_TRACE(std::to_string(hits) + " of " + std::to_string(called));
        const auto [got_low, got_high] = backtest::WilsonInterval(hits, called);
        EXPECT_NEAR(got_low, low, 1e-5);
        EXPECT_NEAR(got_high, high, 1e-5);
    }
}

// A first request larger than a block left the arena's block size at 0, so
// that every later request took a block of its own.
TEST(DayArena, RequestsShareBlocksWhateverComesFirst) {
    struct ArenaCase {
        std::vector<std::size_t> requests;
        std::size_t blocks;
    };
    const ArenaCase cases[] = {
        {{384, 384, 384}, 1},
        {{8192, 384, 384, 384}, 2},
        {{1 << 22, 384, 384, 384, 384}, 2},
        {{384, 1 << 22, 384, 384}, 2},
        {std::vector<std::size_t>(11, 384), 2},  // 4096 bytes hold ten
    };
    for (const auto& [requests, blocks] : cases) {
        std::string name;
        for (const std::size_t bytes : requests) name += std::to_string(bytes) + " ";
        SCOPED_TRACE(name);
        backtest::DayArena arena;
        for (const std::size_t bytes : requests) {
            auto* memory = static_cast<unsigned char*>(arena.Allocate(bytes, 8));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 8, 0U);
            memory[0] = memory[bytes - 1] = 1;  // the sanitizers see it is all there
        }
        EXPECT_EQ(arena.block_count(), blocks);
    }
}

TEST(TradingDays, HoldsManyBlocksAndSortsInPlace) {
    backtest::TradingDays days;
    for (std::uint32_t i = 0; i < 1000; ++i) days.push_back({1.0 * i, 2.0 * i, static_cast<std::int32_t>((i * 7919) % 1000), i});
    std::sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    ASSERT_EQ(days.size(), 1000U);
    for (std::size_t i = 0; i < days.size(); ++i) {
        ASSERT_EQ(days[i].date, static_cast<std::int32_t>(i));
        ASSERT_EQ(days[i].close, days[i].line);
    }
    const backtest::TradingDays moved = std::move(days);
    EXPECT_EQ(moved.back().date, 999);
}

// Codes and file names forged report lines (a newline and tabs), reached
// the terminal raw (escape sequences) and made megabyte-long messages.
TEST(Shown, EveryTextIsOneShortHarmlessLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"7203", "7203"},
        {"A\n的中\t999\t999\t100.0%", "A\\n的中\\t999\\t999\\t100.0%"},
        {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
        {"\r\x7f\xc2\x85\xc2\x9f\xc2\xa0", "\\r\\x7f\\u0085\\u009f\xc2\xa0"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\xff\xfe\xc3", "\\xff\\xfe\\xc3"},
        {"\xef\xbf\xbe", "\xef\xbf\xbe"},
        {std::string(41, 'x'), std::string(40, 'x') + "…"},
        {std::string(40, 'x'), std::string(40, 'x')},
        {std::string(1 << 20, '\n'), [] { std::string s; for (int i = 0; i < 40; ++i) s += "\\n"; return s + "…"; }()},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text.substr(0, 50));
        EXPECT_EQ(backtest::Shown(text), shown);
    }
    EXPECT_EQ(backtest::ShownTail("/home/山田/Downloads/" + std::string(30, 'p') + "/7203.csv"),
              "…/" + std::string(30, 'p') + "/7203.csv");
    EXPECT_EQ(backtest::ShownTail("/tmp/\xff\n.csv"), "/tmp/\\xff\\n.csv");
}

backtest::NamedReport SomeReport(const std::string& file, std::optional<std::string> code) {
    const backtest::TradingDays days = {{100, 1000, 20240101, 2}, {110, 2000, 20240102, 3},
                                        {120, 3000, 20240103, 4}, {110, 2000, 20240104, 5},
                                        {115, 1000, 20240105, 6}};
    return {file, std::move(code), backtest::RunBacktest(days), {}};
}

// Every line of a text report begins with one of its labels, and the
// names on a ファイル line are one field each, whatever they hold.
TEST(FormatReports, OneReportLineIsOneLine) {
    const std::vector<backtest::NamedReport> reports = {
        SomeReport("a\n的中\t999.csv", "A\n的中\t999\t999\t100.0%"),
        SomeReport("\x1b]0;x\x07.csv", std::string(1 << 20, 'c')),
        SomeReport("plain.csv", std::nullopt),
    };
    const std::string text = backtest::FormatReports(reports);
    const std::vector<std::string> labels = {"判定", "明日は", "期間", "的中", "常に上げ", "前日と同じ向き", "偶然",
                                             "値動き", "最新の予想", "ファイル", "合計", "偶然5%未満", "見立て"};
    std::size_t files = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        SCOPED_TRACE(line);
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const auto& label) { return line.starts_with(label); }));
        EXPECT_EQ(line.find('\x1b'), std::string::npos);
        EXPECT_LT(line.size(), 200U);
        if (line.starts_with("ファイル\t")) {
            ++files;
            EXPECT_LE(std::count(line.begin(), line.end(), '\t'), 2);
        }
        if (line.starts_with("的中\t")) {
            EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3);
        }
    }
    EXPECT_EQ(files, 3U);
}

// A close of 1e-300 followed by 1e300 gave 値動き inf% in the text, where
// the JSON said null.
TEST(MeanMove, IsNoneBeyondTheDoubleRange) {
    const std::tuple<double, int, std::optional<double>> cases[] = {
        {0.5, 2, 0.25}, {0, 0, std::nullopt}, {1e308, 1, std::nullopt},
        {std::numeric_limits<double>::infinity(), 3, std::nullopt}, {std::nan(""), 3, std::nullopt},
    };
    for (const auto& [sum, days, mean] : cases) {
        SCOPED_TRACE(std::to_string(sum) + " over " + std::to_string(days));
        EXPECT_EQ(backtest::MeanMove(sum, days), mean);
    }
    backtest::Report extreme;
    extreme.move_after_other = std::numeric_limits<double>::infinity();
    extreme.move_days_other = 1;
    const std::string text = backtest::FormatReport(extreme);
    EXPECT_NE(text.find("値動き\t-\t-\n"), std::string::npos) << text;
}

}  // namespace

namespace {

// Cells, dates and header names as brokers, quote sites and spreadsheets
// write them.
TEST(ExportedCells, MultipliersAndUnitsReadAsTheirDigitsSay) {
    const std::pair<std::string, double> numbers[] = {
        {"3.4万", 34000},   {"1.1千", 1100},        {"1.2M株", 1200000}, {"1,234円", 1234}, {" 12 ", 12},
        {"5B", 5e9},        {"0.1k", 100},          {"2億", 2e8},        {"3.4 万 株", 34000}, {"-1.5K", -1500},
        {"１２３万", 1230000}, {"0.3千", 300}};
    for (const auto& [cell, value] : numbers) {
        SCOPED_TRACE(cell);
        const backtest::CellNumber number = backtest::ReadCellNumber(cell);
        EXPECT_EQ(number.fault, backtest::CellNumber::Fault::kNone);
        EXPECT_EQ(number.value, value);
    }
    using Fault = backtest::CellNumber::Fault;
    const std::pair<std::string, Fault> faults[] = {{"12ドル", Fault::kNotANumber}, {"1.2MM", Fault::kNotANumber},
                                                    {"万", Fault::kNotANumber},     {"円12", Fault::kNotANumber},
                                                    {"1e305万", Fault::kTooLarge},  {"1e400", Fault::kTooLarge}};
    for (const auto& [cell, fault] : faults) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(backtest::ReadCellNumber(cell).fault, fault);
    }
    for (const std::string close : {"", " - ", "--", "―", "null", "NULL", "N/A", "#N/A", "#n/a"}) {
        EXPECT_TRUE(backtest::IsNoTrade(close)) << close;
    }
    for (const std::string close : {"0", "n", "-1", "nil"}) EXPECT_FALSE(backtest::IsNoTrade(close)) << close;
}

TEST(ExportedCells, DatesWithWeekdaysAndInEnglish) {
    const std::pair<std::string, std::optional<int>> dates[] = {
        {"2024/12/30(月)", 20241230},     {"2024/12/30 (月)", 20241230},  {"2024年12月30日(月)", 20241230},
        {"2024年12月30日 （月）", 20241230}, {"2024-12-30(Mon)", 20241230}, {"Dec 30, 2024", 20241230},
        {"December 30, 2024", 20241230}, {"dec 3 2024", 20241203},       {"30-Dec-24", 20241230},
        {"2024/12/30(x)", std::nullopt}, {"2024/12/30(月", std::nullopt}, {"Dec 32, 2024", std::nullopt},
        {"Feb 29, 2023", std::nullopt},  {"Decem 30, 2024", std::nullopt}, {"(月)", std::nullopt}};
    for (const auto& [text, date] : dates) EXPECT_EQ(backtest::ReadDate(text), date) << text;
}

TEST(ExportedCells, HeaderNamesWithUnitsAndMarks) {
    for (const std::string name : {"終値(円)", "終値（円）", "Close*", "Close (JPY)", " close ", "終値 ( 円 )"}) {
        EXPECT_TRUE(backtest::ColumnNameIs(name, {"close", "終値"})) << name;
    }
    for (const std::string name : {"調整後終値", "Adj Close", "Adj Close**", "(円)", "終値円"}) {
        EXPECT_FALSE(backtest::ColumnNameIs(name, {"close", "終値"})) << name;
    }
}

}  // namespace
