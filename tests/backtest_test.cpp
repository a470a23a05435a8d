#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backtest.h"
#include "forecast.h"

namespace {

using backtest::PriceFileError;
using backtest::ReadPriceFile;
using backtest::TradingDay;

std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(FIXTURE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<TradingDay> Read(const std::string& bytes) { return ReadPriceFile(backtest::DecodeText(bytes)); }

struct Day {
    int date;
    std::string close;
    std::string volume;
    double close_value;
};

void ExpectDays(const std::vector<TradingDay>& days, const std::vector<Day>& expected) {
    ASSERT_EQ(days.size(), expected.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(expected[i].date);
        EXPECT_EQ(days[i].date, expected[i].date);
        EXPECT_EQ(days[i].close, expected[i].close);
        EXPECT_EQ(days[i].volume, expected[i].volume);
        EXPECT_EQ(days[i].close_value, expected[i].close_value);
    }
}

TEST(ReadPriceFile, ShiftJisWithATitleLineQuotedGroupingAndNewestFirst) {
    ExpectDays(Read(Fixture("sjis_descending.csv")), {
                                                         {20231229, "1,230", "870,000", 1230},
                                                         {20240104, "1,255", "1,020,300", 1255},
                                                         {20240105, "1,260", "980,000", 1260},
                                                         {20240109, "1,240", "1,100,000", 1240},
                                                         {20240110, "1,250", "1,234,500", 1250},
                                                     });
}

TEST(ReadPriceFile, TabsWithAByteOrderMarkAndAnUnnamedDateColumn) {
    ExpectDays(Read(Fixture("bom.tsv")), {
                                             {20240301, "100", "1000", 100},
                                             {20240304, "101.5", "1100", 101.5},
                                             {20240305, "99", "900", 99},
                                             {20240306, "99", "1200", 99},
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
                                                                    {20240104, "1", "10", 1},
                                                                    {20240105, "2", "20", 2},
                                                                    {20240109, "3", "30", 3},
                                                                    {20240110, "4", "40", 4},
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
                               {20240104, "100", "1000", 100},
                               {20240110, " 101 ", "1100", 101},
                               {20240111, "¥102", "１２００", 102},
                               {20240112, "103", "1,300", 103},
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
        {head + good + "2024-01-11,12円,5\n", 6, "the close \"12円\" is not a number alone"},
        {head + good + "2024-01-11,5,1.2M\n", 6, "the volume \"1.2M\" is not a number alone"},
        {head + good + "2024-01-11,5,3.4万\n", 6, "the volume \"3.4万\" is not a number alone"},
        {head + good + "2024-01-11,abc,5\n", 6, "the close \"abc\" is not a number alone"},
        {head + good + "2024-01-11,5,\n", 6, "the volume \"\" is not a number alone"},
        {head + good + "2024-01-11,1e400,5\n", 6, "the close \"1e400\" is too large"},
        {head + good + "2024-01-11,5\n", 6, "the row has 2 fields, too few for the header's columns"},
        {head + "2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,-,3\n2024-01-10,4,4\n", 0,
         "3 trading days; a backtest needs at least 4"},
        {"\xff\xfe\x00\x00", 0, "the file is neither UTF-8 nor Shift_JIS"},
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

TEST(RunBacktest, CountsWhatFollowedEachVerdict) {
    // Closes, volumes day by day; the forecasts are for days 2 to 4.
    const std::vector<TradingDay> days = {
        {20240101, "100", "1000", 100}, {20240102, "110", "2000", 110}, {20240103, "120", "3000", 120},
        {20240104, "110", "2000", 110}, {20240105, "115", "1000", 115}, {20240108, "115", "1000", 115},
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

// The backtest works each cell out once; its verdicts must still be
// RunForecast's on the three days' texts.
TEST(RunBacktest, VerdictsAreRunForecasts) {
    const std::vector<TradingDay> days = {
        {20240101, "0.1", "1e308", 0.1},      {20240102, "0.1", "1e308", 0.1},
        {20240103, "0.1", "1,000", 0.1},      {20240104, "１２０", "3000株", 120},
        {20240105, "1.7976931348623157e308", "2000", 1.7976931348623157e308},
        {20240108, "1.7976931348623157e308", "1000", 1.7976931348623157e308},
        {20240109, " 95.50", "¥800", 95.5},   {20240110, "100", "900", 100},
        {20240111, "90", "1000", 90},
    };
    std::array<backtest::VerdictCounts, 5> expected{};
    for (std::size_t today = 2; today + 1 < days.size(); ++today) {
        forecast::ForecastEntries entries;
        for (std::size_t day = 0; day < forecast::kDays; ++day) {
            entries.owarine[day] = days[today - day].close;
            entries.dekidaka[day] = days[today - day].volume;
        }
        const forecast::ForecastResult result = forecast::RunForecast(entries);
        if (result.has_verdict) ++expected[static_cast<std::size_t>(forecast::ScoreOf(result.rules) + 2)].days;
    }
    const backtest::Report report = backtest::RunBacktest(days);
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
}

}  // namespace
