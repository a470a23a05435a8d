#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <tuple>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "counting/counting.h"
#include "price_files/price_file.h"
#include "price_files/stock_title.h"
#include "price_files/text_encoding.h"
#include "reports/report_text.h"
#include "tests/price_files.h"
#include "tests/temp_folder.h"

namespace {

using backtest::PriceFileError;
using backtest::ReadPriceFile;
using price_files::Day;
using price_files::ExpectDays;
using price_files::FaultOf;
using price_files::Fixture;
using price_files::Read;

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

// The same file in every encoding that --help and the docs name, and only
// those: a name added to the list without a reader, or the other way
// round, fails here.
TEST(ReadPriceFile, EveryNamedEncoding) {
    const std::string utf8 = "日付,終値,出来高\n2024/3/1,100,1000\n2024/3/4,101,1100\n2024/3/5,99,900\n2024/3/6,99,1200\n";
    const auto utf16 = [&utf8](bool big_endian) {
        std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
        for (std::size_t at = 0; at < utf8.size();) {
            const auto byte = static_cast<unsigned char>(utf8[at]);
            const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
            unsigned unit = length == 1 ? byte : length == 2 ? byte & 0x1Fu : byte & 0x0Fu;
            for (std::size_t i = 1; i < length; ++i) unit = unit << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3Fu);
            const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
            out += big_endian ? std::string{high, low} : std::string{low, high};
            at += length;
        }
        return out;
    };
    // 日付,終値,出来高 in code page 932.
    const std::string shift_jis = "\x93\xFA\x95\x74,\x8F\x49\x92\x6C,\x8F\x6F\x97\x88\x8D\x82" +
                                  utf8.substr(utf8.find('\n'));
    struct EncodingCase {
        std::string_view encoding;
        std::string bytes;
    };
    const EncodingCase cases[] = {
        {"UTF-8", utf8}, {"UTF-8", "\xEF\xBB\xBF" + utf8}, {"Shift_JIS", shift_jis},
        {"UTF-16", utf16(false)}, {"UTF-16", utf16(true)},
    };
    std::set<std::string_view> tried;
    for (const EncodingCase& file : cases) {
        SCOPED_TRACE(file.encoding);
        ExpectDays(Read(file.bytes), {{20240301, 100, 1000}, {20240304, 101, 1100}, {20240305, 99, 900},
                                      {20240306, 99, 1200}});
        tried.insert(file.encoding);
    }
    EXPECT_EQ(tried, std::set<std::string_view>(std::begin(backtest::kTextEncodings), std::end(backtest::kTextEncodings)));
}

// Exports that were refused though users have them: an investing site's in
// English (Price, Vol. with K and M, "-" for no volume, newest first), a
// broker's 売買高(株), and a table pasted page by page, its header again on
// every page.
TEST(ReadPriceFile, ExportsAsUsersHaveThem) {
    struct ExportCase {
        const char* name;
        std::string file;
    };
    const ExportCase cases[] = {
        {"investing", "\"Date\",\"Price\",\"Open\",\"High\",\"Low\",\"Vol.\",\"Change %\"\n"
                      "\"Mar 06, 2024\",\"99.0\",\"99\",\"99\",\"99\",\"1.20K\",\"0%\"\n"
                      "\"Mar 05, 2024\",\"99.0\",\"99\",\"99\",\"99\",\"-\",\"-1.9%\"\n"
                      "\"Mar 04, 2024\",\"101.0\",\"99\",\"99\",\"99\",\"0.0011M\",\"1%\"\n"
                      "\"Mar 01, 2024\",\"100.0\",\"99\",\"99\",\"99\",\"1.00K\",\"0%\"\n"},
        {"売買高(株)", "日付,終値,売買高(株)\n2024/3/1,100,1000\n2024/3/4,101,1100\n2024/3/5,99,-\n2024/3/6,99,1200\n"},
        {"pages", "日付,終値,出来高\n2024/3/1,100,1000\n2024/3/4,101,1100\n日付,終値,出来高\n"
                  "2024/3/5,99,0\n 日付,終値,出来高 \n2024/3/6,99,1200\n"},
        {"serials", "Date,Close,Volume\n45352,100,1000\n45355,101,1100\n45356,99,0\n45357,99,1200\n"},
        {"eras", "日付,終値,出来高\n令和6年3月1日,100,1000\nR6.3.4,101,1100\n令和６年３月５日(火),99,0\nR06/03/06,99,1200\n"},
    };
    for (const ExportCase& file : cases) {
        SCOPED_TRACE(file.name);
        ExpectDays(Read(file.file), {{20240301, 100, 1000}, {20240304, 101, 1100}, {20240305, 99, 0},
                                     {20240306, 99, 1200}});
    }
}

// A file with an adjusted close was counted on the raw close, so that a 1:5
// split was a fall of 80 %: the adjusted close counts, and the volume on its
// scale, the adjusted volume where the file gives one.
TEST(ReadPriceFile, AnAdjustedCloseCounts) {
    struct AdjustedCase {
        const char* name;
        std::string file;
        std::vector<Day> days;
    };
    const std::vector<Day> adjusted = {{20240301, 100, 5000}, {20240304, 101, 5500}, {20240305, 99, 4500},
                                       {20240306, 99, 6000}};
    const AdjustedCase cases[] = {
        {"Adj Close", "Date,Open,High,Low,Close,Adj Close,Volume\n2024-03-01,1,1,1,500,100,1000\n"
                      "2024-03-04,1,1,1,505,101,1100\n2024-03-05,1,1,1,99,99,4500\n2024-03-06,1,1,1,99,99,6000\n",
         adjusted},
        {"調整後終値*", "日付,終値,調整後終値*,出来高\n2024/3/1,500,100,1000\n2024/3/4,505,101,1100\n"
                       "2024/3/5,99,99,4500\n2024/3/6,99,99,6000\n",
         adjusted},
        {"AdjustmentClose", "Date,Code,Close,Volume,AdjustmentFactor,AdjustmentClose,AdjustmentVolume\n"
                            "2024-03-01,7203,500,1000,1,100,5000\n2024-03-04,7203,505,1100,1,101,5500\n"
                            "2024-03-05,7203,99,4500,0.2,99,4500\n2024-03-06,7203,99,6000,1,99,6000\n",
         adjusted},
        // Left empty by the export: the raw close counts.
        {"empty", "Date,Close,Adj Close,Volume\n2024-03-01,100,,1000\n2024-03-04,101,,1100\n"
                  "2024-03-05,99,,4500\n2024-03-06,99,,6000\n",
         {{20240301, 100, 1000}, {20240304, 101, 1100}, {20240305, 99, 4500}, {20240306, 99, 6000}}},
    };
    for (const AdjustedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDays(Read(c.file), c.days);
    }
    EXPECT_EQ(FaultOf("Date,Close,Adj Close,Volume\n2024-03-01,500,100,1000\n2024-03-04,505,abc,1100\n"),
              "3: the adjusted close \"abc\" is neither a number above 0 nor empty");
}

// One blank, 0 or "-" adjusted cell (today's, not yet published; a holiday)
// refused the whole file, and a column that started blank was dropped or
// refused depending on the order of the rows. A row without an adjusted
// close takes the factor of the nearest row with one, the later on a tie,
// whatever order the rows come in and however they are read.
TEST(ReadPriceFile, AGapInTheAdjustedCloseTakesTheNearestRowsFactor) {
    struct GapCase {
        const char* name;
        std::vector<std::string> rows;  // Date,Close,Adj Close,Volume
        std::vector<Day> days;
    };
    const GapCase cases[] = {
        {"today's not yet published",
         {"2024-03-01,500,100,1000", "2024-03-04,505,101,1100", "2024-03-05,510,102,1200", "2024-03-06,520,,1300"},
         {{20240301, 100, 5000}, {20240304, 101, 5500}, {20240305, 102, 6000}, {20240306, 104, 6500}}},
        {"blank at the start, 0 and - between",
         {"2024-03-01,500,,1000", "2024-03-04,505,101,1100", "2024-03-05,510,0,1200", "2024-03-06,520,-,1300",
          "2024-03-08,530,106,1400"},
         {{20240301, 100, 5000}, {20240304, 101, 5500}, {20240305, 102, 6000}, {20240306, 104, 6500},
          {20240308, 106, 7000}}},
        // The 6th is two days from each: the later row's factor.
        {"a tie", {"2024-03-04,500,100,1000", "2024-03-06,500,,1000", "2024-03-08,500,250,1000", "2024-03-11,500,250,1000"},
         {{20240304, 100, 5000}, {20240306, 250, 2000}, {20240308, 250, 2000}, {20240311, 250, 2000}}},
    };
    for (const GapCase& c : cases) {
        std::vector<std::string> rows = c.rows;
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", newest first" : ""));
            if (reversed) std::reverse(rows.begin(), rows.end());
            std::string file = "Date,Close,Adj Close,Volume\n";
            for (const std::string& row : rows) file += row + '\n';
            ExpectDays(Read(file), c.days);
            // Counted as the days come, as --backtest and --list read.
            const std::vector<backtest::Stock> counted =
                backtest::ReadPriceFile(file, 1 << 16, backtest::PriceFileReader::Keep::kReportsOnly);
            ASSERT_EQ(counted.size(), 1u);
            EXPECT_EQ(backtest::FormatReport(counted.front().report), backtest::FormatReport(backtest::RunBacktest(Read(file))));
        }
    }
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
        "  DATE ;Open; close ;VOLUME\n"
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
        {"Date,Open,High\n2024-01-04,1,1\n", 0,
         "no header line names a close column (Close, 終値, Price) and a volume column (Volume, 出来高, 売買高, Vol.)"},
        // A file without a volume column was told that a close or a volume
        // was missing; an Excel workbook, that it was neither UTF-8 nor
        // Shift_JIS. Each is told what to do.
        {"title\nDate,Open,Close\n2024-01-04,1,1\n", 2,
         "the header names a close column but no volume column (Volume, 出来高, 売買高, Vol.); the forecast needs both"},
        {std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types].xml", 0,
         "this is an Excel workbook, not a text file: open it in Excel and save it as CSV"},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(100, '\0'), 0,
         "this is an Excel workbook, not a text file: open it in Excel and save it as CSV"},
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
         "0: no header line in the first 100 names a close column (Close, 終値, Price) and a volume column (Volume, 出来高, 売買高, Vol.)"},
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
    EXPECT_NE(stocks[2].fault, nullptr);
}

// A row's date is read once per day of a market, its cell kept to compare
// with the next row's; a cell too long to keep, or an empty one after it,
// must still be read for itself.
TEST(ReadPriceFile, AMarketsDateCellsOfAnyLengthReadEachAsItIs) {
    const std::string long_day[] = {"令和６年０３月０１日（金）", "令和６年０３月０４日（月）", "令和６年０３月０５日（火）",
                                    "令和６年０３月０６日（水）"};
    std::string file = "日付,コード,終値,出来高\n";
    for (int day = 0; day < 4; ++day) {
        for (const char* code : {"7203", "6758"}) {
            file += long_day[day] + "," + code + "," + std::to_string(100 + day) + ",1000\n";
        }
    }
    const std::vector<backtest::Stock> stocks = ReadPriceFile(file);
    ASSERT_EQ(stocks.size(), 2U);
    for (const backtest::Stock& stock : stocks) {
        ExpectDays(stock.days, {{20240301, 100, 1000}, {20240304, 101, 1000}, {20240305, 102, 1000},
                                {20240306, 103, 1000}});
    }
    EXPECT_EQ(FaultOf(file + ",7203,104,1000\n"), "10: the date \"\" cannot be read");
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

// What a file gives, a line per stock: its code, and its fault or its report;
// with `last_days`, then its last three days.
std::string Described(const std::vector<backtest::Stock>& stocks, backtest::PriceFileReader::Keep keep, bool last_days) {
        std::string outcome;
        for (const backtest::Stock& stock : stocks) {
            outcome += stock.code.value_or("-") + " " + stock.name + ": ";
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
            if (keep == backtest::PriceFileReader::Keep::kLastDays) {
                EXPECT_LE(stock.days.size(), 3u);
            }
            for (std::size_t day = stock.days.size() > 3 ? stock.days.size() - 3 : 0; last_days && day < stock.days.size();
                 ++day) {
                outcome += std::to_string(stock.days[day].date) + " " + std::to_string(stock.days[day].close) + "\n";
            }
        }
        return outcome;
}

std::string Outcome(const std::string& file, std::size_t chunk, backtest::PriceFileReader::Keep keep,
                    bool last_days = false) {
    try {
        return Described(ReadPriceFile(file, chunk, keep), keep, last_days);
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
        // A split among the first days, then a row out of order: the days
        // copied to be sorted were already on the new scale, so that a file
        // named no split where a pipe named one, or named one split twice.
        Rows({{"2024-01-04", 1, 2}, {"2024-01-05", 2, 2}, {"2042-01-09", 3, 3}, {"2024-01-10", 2, 4}}),
        Rows({{"2024-01-04", 500, 100}, {"2024-01-05", 100, 600}, {"2024-01-10", 101, 590}, {"2024-01-09", 99, 610},
              {"2024-01-11", 100, 600}}),
        // Shift_JIS found late (half-width katakana read as UTF-8 first), and out of order late.
        "\xC3\xBD,Date,Close,Volume\n\xC3\xBD,2024-01-04,1,1\n2x,2024-01-05,2,2\n3x,2024-01-09,3,3\n"
        "4x,2024-01-10,4,4\n5x,2024-01-08,5,5\n\x8F\x49\x92\x6C,2024-01-11,4,\x82\x50\n",
    };
    for (const std::string& file : files) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, file.size()}) {
            SCOPED_TRACE(file + " in chunks of " + std::to_string(chunk));
            const std::string kept = Outcome(file, chunk, backtest::PriceFileReader::Keep::kDays);
            EXPECT_EQ(Outcome(file, chunk, backtest::PriceFileReader::Keep::kReportsOnly), kept);
            // A list keeps the last three days besides.
            EXPECT_EQ(Outcome(file, chunk, backtest::PriceFileReader::Keep::kLastDays, true),
                      Outcome(file, chunk, backtest::PriceFileReader::Keep::kDays, true));
        }
    }
    // The reports are the days' backtests, and faults name their lines.
    const std::vector<backtest::Stock> stocks = ReadPriceFile(files[0]);
    EXPECT_EQ(backtest::FormatReport(stocks.front().report), backtest::FormatReport(backtest::RunBacktest(stocks.front().days)));
    EXPECT_EQ(Outcome(dup_late, 1, backtest::PriceFileReader::Keep::kReportsOnly), "7: the date of line 5 comes again");
}

// A file written newest first kept every day of every stock (430 MB for a
// 1 GB market): a regular file is read again from its end, its days counted
// as they come, and gives what reading it forwards and keeping its days
// gives: the same reports, stocks in the same order with the first names in
// the file, the same fault on the same line, a footer left out.
TEST(ReadPriceFile, AFileWrittenNewestFirstIsReadFromItsEndAsReadForwards) {
    const std::string market =
        "Date,Code,Name,Close,Volume\n2024-01-11,7203,トヨタ自動車,12,8\n2024-01-11,6758,ソニー,20,8\n"
        "2024-01-10,7203,トヨタ,13,7\n2024-01-10,6758,ソニー,22,7\n2024-01-09,7203,トヨタ,11,9\n"
        "2024-01-09,6758,,21,9\n2024-01-05,6758,ソニーG,19,6\n2024-01-05,7203,トヨタ,12,6\n"
        "2024-01-04,7203,トヨタ,10,5\n2024-01-04,6758,ソニーG,20,5\n";
    const std::string one_stock = Rows({{"2024-01-15", 10, 4}, {"2024-01-12", 9, 9}, {"2024-01-11", 12, 8},
                                        {"2024-01-10", 13, 7}, {"2024-01-09", 11, 9}, {"2024-01-05", 12, 6},
                                        {"2024-01-04", 10, 5}});
    const std::string cases[] = {
        market,
        market + "※ 出典: ある証券会社\n\n",
        "\"7203 トヨタ\"\r\n" + one_stock.substr(0, one_stock.size() - 1),  // a title line, CRLF, no last line break
        // 1:2 on the 12th, on a stock of a hundred days.
        [] {
            std::string rows = "Date,Close,Volume\n";
            for (int day = 100; day-- > 0;) {
                const int close = day >= 60 ? 500 + day % 7 : 1000 + day % 7;
                const int volume = day >= 60 ? 2000 + day % 5 * 100 : 1000 + day % 5 * 50;
                rows += "2024-" + std::string(day / 28 + 1 < 10 ? "0" : "") + std::to_string(day / 28 + 1) + "-" +
                        (day % 28 + 1 < 10 ? "0" : "") + std::to_string(day % 28 + 1) + "," + std::to_string(close) +
                        "," + std::to_string(volume) + "\n";
            }
            return rows;
        }(),
        market.substr(0, 100) + "2024-01-10,7203,トヨタ,x,7\n" + market.substr(100),  // a cell that is no number
        market.substr(0, 100) + "※ 注記\n" + market.substr(100),  // a note among the rows
        market.substr(0, 100) + "2024-01-10,7203,\"トヨ\nタ\",13,7\n" + market.substr(100),  // a name over two lines
        // One stock oldest first beside one newest first.
        "Date,Code,Close,Volume\n2024-01-04,A,10,5\n2024-01-11,B,12,8\n2024-01-05,A,12,6\n2024-01-10,B,13,7\n"
        "2024-01-09,A,11,9\n2024-01-09,B,11,9\n2024-01-10,A,13,7\n2024-01-05,B,12,6\n2024-01-11,A,12,8\n"
        "2024-01-04,B,10,5\n",
        // Shift_JIS: 終値 and 出来高.
        "\x93\xfa\x95\x74,\x8f\x49\x92\x6c,\x8f\x6f\x97\x88\x8d\x82\n" + one_stock.substr(one_stock.find('\n') + 1),
    };
    const TempFolder folder(u8"newest_first");
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 120));
        const std::string path = (folder.path() / "newest_first.csv").string();
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
        for (const auto keep : {backtest::PriceFileReader::Keep::kReportsOnly, backtest::PriceFileReader::Keep::kLastDays}) {
            const bool last_days = keep == backtest::PriceFileReader::Keep::kLastDays;
            std::FILE* file = std::fopen(path.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            std::string outcome;
            try {
                outcome = Described(ReadPriceFile(file, keep), keep, last_days);
            } catch (const PriceFileError& error) {
                outcome = std::to_string(error.line()) + ": " + error.what();
            }
            std::fclose(file);
            EXPECT_EQ(outcome, Outcome(bytes, 1 << 16, backtest::PriceFileReader::Keep::kDays, last_days));
        }
    }
}

// A market's one stock, read with its days for its picture, is what reading
// the whole file gives of it, whatever the code's width, the rows' order,
// the text's encoding or a split; reading every stock's days to draw one
// took the whole market's memory.
TEST(ReadStockOfFile, GivesTheStockAsTheWholeFileDoesAndNoOther) {
    std::string split = "Date,Code,Close,Volume\n";
    for (int day = 0; day < 100; ++day) {
        const std::string date = "2024-" + std::string(day / 28 + 1 < 10 ? "0" : "") + std::to_string(day / 28 + 1) + "-" +
                                 (day % 28 + 1 < 10 ? "0" : "") + std::to_string(day % 28 + 1);
        split += date + ",9984," + std::to_string(day >= 60 ? 500 + day % 7 : 1000 + day % 7) + "," +
                 std::to_string(day >= 60 ? 2000 + day % 5 * 100 : 1000 + day % 5 * 50) + "\n";
        split += date + ",1301," + std::to_string(300 + day % 11) + ",100\n";
    }
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string> code;
    } cases[] = {
        {"oldest first", "Date,Code,Name,Close,Volume\n2024-01-04,7203,トヨタ,10,5\n2024-01-04,6758,ソニー,20,5\n"
                         "2024-01-05,７２０３,トヨタ,12,6\n2024-01-05,6758,ソニー,19,6\n2024-01-09, 7203,トヨタ,11,9\n"
                         "2024-01-09,6758,ソニー,21,9\n2024-01-10,7203　,トヨタ,13,7\n2024-01-10,6758,ソニー,22,7\n",
         "7203"},
        {"newest first", "Date,Code,Close,Volume\n2024-01-10,A,13,7\n2024-01-10,B,22,7\n2024-01-09,A,11,9\n"
                         "2024-01-09,B,21,9\n2024-01-05,A,12,6\n2024-01-05,B,19,6\n2024-01-04,A,10,5\n2024-01-04,B,20,5\n",
         "B"},
        {"a split", split, "9984"},
        {"Shift_JIS", "\x83\x52\x81\x5b\x83\x68,\x93\xfa\x95\x74,\x8f\x49\x92\x6c,\x8f\x6f\x97\x88\x8d\x82\n"
                      "1,2024-01-04,10,5\n2,2024-01-04,20,5\n1,2024-01-05,12,6\n2,2024-01-05,19,6\n1,2024-01-09,11,9\n"
                      "2,2024-01-09,21,9\n1,2024-01-10,13,7\n2,2024-01-10,22,7\n",
         "2"},
        {"no code column", Rows({{"2024-01-04", 10, 5}, {"2024-01-05", 12, 6}, {"2024-01-09", 11, 9}, {"2024-01-10", 13, 7}}),
         std::nullopt},
        {"the code gone", "Date,Code,Close,Volume\n2024-01-04,A,10,5\n2024-01-05,A,12,6\n2024-01-09,A,11,9\n2024-01-10,A,13,7\n",
         "Z"},
    };
    const TempFolder folder(u8"one_stock");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.path() / "market.csv").string();
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), out), c.bytes.size());
        std::fclose(out);
        std::vector<backtest::Stock> whole = ReadPriceFile(c.bytes, 1 << 16, backtest::PriceFileReader::Keep::kDays);
        std::erase_if(whole, [&](const backtest::Stock& stock) { return stock.code != c.code; });
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        const std::vector<backtest::Stock> one = backtest::ReadStockOfFile(file, c.code);
        std::fclose(file);
        ASSERT_EQ(one.size(), whole.size());
        if (one.empty()) continue;
        EXPECT_EQ(Described(one, backtest::PriceFileReader::Keep::kDays, false),
                  Described(whole, backtest::PriceFileReader::Keep::kDays, false));
        ASSERT_EQ(one.front().days.size(), whole.front().days.size());
        for (std::size_t day = 0; day < one.front().days.size(); ++day) {
            EXPECT_EQ(one.front().days[day].date, whole.front().days[day].date);
            EXPECT_EQ(one.front().days[day].close, whole.front().days[day].close);
        }
    }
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

}  // namespace

namespace {

// One-stock exports carry their code in the file's name or a title line,
// and the list showed an empty コード for them: a code standing alone is
// taken, with the name beside it; a date or a year is no code.
TEST(TitleOf, TakesACodeStandingAloneAndTheNameBesideIt) {
    const struct {
        const char* text;
        const char* code;  // "" for none
        const char* name;
    } cases[] = {
        {"7203", "7203", ""},
        {"6758.T", "6758", ""},
        {"任天堂（7974）", "7974", "任天堂"},
        {"9984_ソフトバンクグループ", "9984", "ソフトバンクグループ"},
        {"8306 三菱UFJ", "8306", "三菱UFJ"},
        {"9433 ＫＤＤＩ（株）", "9433", "ＫＤＤＩ（株）"},
        {"130A_Veritas In Silico", "130A", "Veritas In Silico"},
        {"【7203】トヨタ自動車 日足", "7203", "トヨタ自動車 日足"},
        {"トヨタ自動車（7203）の日足", "7203", "トヨタ自動車の日足"},
        {"7203_2024", "7203", ""},
        // A broker's title line names its fields: the labels are no part of the name.
        {"銘柄コード 7203 トヨタ自動車", "7203", "トヨタ自動車"},
        {"銘柄コード：7203　銘柄名：トヨタ自動車", "7203", "トヨタ自動車"},
        {"Code: 6758 Name: Sony Group", "6758", "Sony Group"},
        {"6758 Names Inc", "6758", "Names Inc"},
        {"20240105", "", ""},
        {"2024", "", ""},
        {"2024-01-05", "", ""},
        {"株価 2024年1月", "", ""},
        {"prices", "", ""},
        {"72030", "", ""},
        {"X7203", "", ""},
        {"0123", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<backtest::StockTitle> title = backtest::TitleOf(c.text);
        EXPECT_EQ(title ? title->code : "", c.code);
        EXPECT_EQ(title ? title->name : "", c.name);
    }
}

TEST(ReadPriceFile, AFileWithoutACodeColumnIsNamedByItsTitleLineOrItsFileName) {
    const std::string rows = "日付,終値,出来高\n2024-01-04,1,2\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,2,4\n";
    std::vector<backtest::Stock> titled = backtest::ReadPriceFile("\"9433 ＫＤＤＩ（株）\",,\n" + rows);
    ASSERT_EQ(titled.size(), 1u);
    EXPECT_EQ(titled[0].code, "9433");
    EXPECT_EQ(titled[0].name, "ＫＤＤＩ（株）");
    backtest::NameByFile(titled, "7203.csv");  // the title line's code stands
    EXPECT_EQ(titled[0].code, "9433");

    std::vector<backtest::Stock> plain = backtest::ReadPriceFile("株価データ\n" + rows);
    EXPECT_EQ(plain[0].code, std::nullopt);
    backtest::NameByFile(plain, "任天堂（7974）.csv");
    EXPECT_EQ(plain[0].code, "7974");
    EXPECT_EQ(plain[0].name, "任天堂");

    // A code column's stocks are its own.
    std::vector<backtest::Stock> market = backtest::ReadPriceFile("9433 ＫＤＤＩ\nコード,日付,終値,出来高\n1301,2024-01-04,1,2\n");
    backtest::NameByFile(market, "7203.csv");
    EXPECT_EQ(market[0].code, "1301");
}

}  // namespace
