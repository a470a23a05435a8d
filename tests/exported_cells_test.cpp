/*
 * Checks how the price-file readers turn exported cell text into values. ReadCellNumber gives a
 * number or a fault, and IsNoTrade decides whether a close means no trade. ReadDate and
 * ReadDateCell give a yyyymmdd integer or nothing, and ColumnNameIs matches a header against
 * kCloseNames. Each row is traced, so a failure names its cell.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "price_files/cells.h"
#include "price_files/dates.h"
#include "price_files/fields.h"

namespace {

// Cells, dates and header names as brokers, quote sites and spreadsheets
// write them.
TEST(ExportedCells, MultipliersAndUnitsReadAsTheirDigitsSay) {
    // A multiplier after the digits scales them and a unit after it is dropped, so 1.2M株 is 1.2
    // times a million, 1200000. Full-width digits read as ASCII.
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
    // Two multipliers, a multiplier alone or a unit before the digits is kNotANumber. A value past
    // the double range, written out or reached only by scaling, is kTooLarge.
    const std::pair<std::string, Fault> faults[] = {{"12ドル", Fault::kNotANumber}, {"1.2MM", Fault::kNotANumber},
                                                    {"万", Fault::kNotANumber},     {"円12", Fault::kNotANumber},
                                                    {"1e305万", Fault::kTooLarge},  {"1e400", Fault::kTooLarge}};
    for (const auto& [cell, fault] : faults) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(backtest::ReadCellNumber(cell).fault, fault);
    }
    // Empty text, dash forms and the not-available spellings in either case mean no trade. Zero, a
    // negative number and other words do not.
    for (const std::string close : {"", " - ", "--", "―", "null", "NULL", "N/A", "#N/A", "#n/a"}) {
        EXPECT_TRUE(backtest::IsNoTrade(close)) << close;
    }
    for (const std::string close : {"0", "n", "-1", "nil"}) EXPECT_FALSE(backtest::IsNoTrade(close)) << close;
}

TEST(ExportedCells, DatesWithWeekdaysAndInEnglish) {
    // A weekday mark is allowed only with its bracket closed and a known day name. A two-digit
    // year, as in 30-Dec-24, reads as 2024. Impossible days give nullopt.
    const std::pair<std::string, std::optional<int>> dates[] = {
        {"2024/12/30(月)", 20241230},     {"2024/12/30 (月)", 20241230},  {"2024年12月30日(月)", 20241230},
        {"2024年12月30日 （月）", 20241230}, {"2024-12-30(Mon)", 20241230}, {"Dec 30, 2024", 20241230},
        {"December 30, 2024", 20241230}, {"dec 3 2024", 20241203},       {"30-Dec-24", 20241230},
        {"2024/12/30(x)", std::nullopt}, {"2024/12/30(月", std::nullopt}, {"Dec 32, 2024", std::nullopt},
        {"Feb 29, 2023", std::nullopt},  {"Decem 30, 2024", std::nullopt}, {"(月)", std::nullopt}};
    for (const auto& [text, date] : dates) EXPECT_EQ(backtest::ReadDate(text), date) << text;
}

// Dates as Japanese users write them were refused: eras, full-width digits
// and, in a date column, a spreadsheet's serial numbers.
TEST(ExportedCells, DatesAsJapaneseUsersWriteThem) {
    struct DateCase {
        std::string text;
        std::optional<int> date;       // as ReadDate reads it
        std::optional<int> cell_date;  // as a named date column's cell
    };
    // ReadDate refuses bare five-digit numbers, but ReadDateCell reads them as spreadsheet serial
    // days, so 45656 gives 20241230. Four or seven digits and a stock code stay unread in both.
    const DateCase dates[] = {
        {"令和6年12月30日", 20241230, 20241230},  {"令和元年5月7日", 20190507, 20190507},
        {"平成31年4月26日", 20190426, 20190426},  {"R6.12.30", 20241230, 20241230},
        {"H31.4.26", 20190426, 20190426},        {"r06/12/30", 20241230, 20241230},
        {"S64-1-7", 19890107, 19890107},         {"令和6年12月30日(月)", 20241230, 20241230},
        {"２０２４／１２／３０", 20241230, 20241230}, {"２０２４－１２－３０", 20241230, 20241230},
        {"令和６年１２月３０日", 20241230, 20241230},
        {"45656", std::nullopt, 20241230},        {"４５６５６", std::nullopt, 20241230},
        {"10000", std::nullopt, 19270518},        {"99999", std::nullopt, 21731013},
        {"9999", std::nullopt, std::nullopt},     {"2024011", std::nullopt, std::nullopt},
        {"7203", std::nullopt, std::nullopt},     {"20241230", 20241230, 20241230},
        {"令和0年1月1日", std::nullopt, std::nullopt}, {"R6.2.30", std::nullopt, std::nullopt},
        {"令和6年12月", std::nullopt, std::nullopt}, {"X6.12.30", std::nullopt, std::nullopt},
        {"Mar 05, 2024", 20240305, 20240305},
    };
    for (const DateCase& c : dates) {
        EXPECT_EQ(backtest::ReadDate(c.text), c.date) << c.text;
        EXPECT_EQ(backtest::ReadDateCell(c.text), c.cell_date) << c.text;
    }
}

TEST(ExportedCells, HeaderNamesWithUnitsAndMarks) {
    // A bracketed unit in either bracket width, a trailing mark or surrounding blanks still match.
    // An adjusted close, a unit alone or a unit run into the name do not.
    for (const std::string name : {"終値(円)", "終値（円）", "Close*", "Close (JPY)", " close ", "終値 ( 円 )"}) {
        EXPECT_TRUE(backtest::ColumnNameIs(name, backtest::kCloseNames)) << name;
    }
    for (const std::string name : {"調整後終値", "Adj Close", "Adj Close**", "(円)", "終値円"}) {
        EXPECT_FALSE(backtest::ColumnNameIs(name, backtest::kCloseNames)) << name;
    }
}

}  // namespace
