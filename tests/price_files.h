#pragma once

// Price files for the tests: the fixtures, a file's days, and its fault.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "price_files/price_file.h"

namespace price_files {

inline std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(FIXTURE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The days of a file of one stock.
inline backtest::TradingDays Read(const std::string& bytes, std::size_t chunk = 1 << 16) {
    std::vector<backtest::Stock> stocks = backtest::ReadPriceFile(bytes, chunk);
    EXPECT_EQ(stocks.size(), 1U);
    return std::move(stocks.front().days);
}

struct Day {
    int date;
    double close;
    double volume;
};

inline void ExpectDays(const backtest::TradingDays& days, const std::vector<Day>& expected) {
    ASSERT_EQ(days.size(), expected.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(expected[i].date);
        EXPECT_EQ(days[i].date, expected[i].date);
        EXPECT_EQ(days[i].close, expected[i].close);
        EXPECT_EQ(days[i].volume, expected[i].volume);
    }
}

// The fault a file gives, as "LINE: MESSAGE", or "" when it reads.
inline std::string FaultOf(const std::string& file, std::size_t chunk = 1 << 16) {
    try {
        backtest::ReadPriceFile(file, chunk);
        return "";
    } catch (const backtest::PriceFileError& error) {
        return std::to_string(error.line()) + ": " + error.what();
    }
}

}  // namespace price_files
