/*
 * Tests the forecast library's reader of numbers from text and its writer of numbers as text.
 * ReadNumber gives the number that starts a text, 0 when there is none, and nullopt in the cases
 * here whose magnitude is too large for a double. FormatNumber is checked against fixed texts and
 * also read back through ReadNumber, so the two are tested as a pair. ReadNumberPrefix must report
 * the same value as ReadNumber plus the byte where the number ends, and IsBlank must accept just
 * the blanks the reader skips before a number.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "forecast/forecast.h"

namespace {

using forecast::FormatNumber;
using forecast::ReadNumber;

// One text and the double ReadNumber must give for it, compared exactly with EXPECT_EQ.
struct ReadCase {
    const char* text;
    double expected;
};

TEST(ReadNumber, ReadsTheNumberAtTheStart) {
    // Worked cases: "1,23" reads 1 because two digits after a comma end the number there; "2e-4万"
    // is 0.0002 times 10000, so 2; "-¥5" reads -5 but "¥-5" reads 0, so the sign has to come
    // before the yen sign.
    const ReadCase cases[] = {
        {"", 0},
        {"abc", 0},
        {"120", 120},
        {"-5", -5},
        {"+5", 5},
        {"5.", 5},
        {".5", 0.5},
        {"-.5", -0.5},
        {".", 0},
        {"-", 0},
        {"+", 0},
        {"100.2500", 100.25},
        {"007", 7},
        {"1.5e3", 1500},
        {"1.5E-3", 0.0015},
        {"2e+2", 200},
        {"12e", 12},
        {"12e+", 12},
        {"12e-x", 12},
        {"12E", 12},
        {"3.5.6", 3.5},
        {"1 2", 1},
        {"120円", 120},
        {"¥1,200", 1200},
        {"￥95", 95},
        {"-¥5", -5},
        {"+￥1e3", 1000},
        {" ¥7", 7},
        {"¥", 0},
        {"¥¥5", 0},
        {"¥-5", 0},
        {"5¥", 5},
        {"1000株", 1000},
        {"   42", 42},
        {"\t\r\n\v\f42", 42},
        {"\u00A042", 42},
        {"\u3000\u300042", 42},
        {"   ", 0},
        {"\u3000", 0},
        {"x42", 0},
        {"- 5", 0},
        {"0x1A", 0},
        {"&H1A", 0},
        {"inf", 0},
        {"-inf", 0},
        {"nan", 0},
        {"infinity", 0},
        {"1e-400", 0},
        {"-1e-400", 0},
        {"0e999999", 0},
        {"4.9e-324", 4.9e-324},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        // Full-width forms typed through a Japanese input method.
        {"１２０円", 120},
        {"－５", -5},
        {"\u22125", -5},
        {"＋５", 5},
        {"１．５", 1.5},
        {"１ｅ３", 1000},
        {"１Ｅ－３", 0.001},
        {"１，２００", 1200},
        // Grouping commas: exactly three digits after each comma.
        {"1,200", 1200},
        {"12,345,678.5", 12345678.5},
        {"1,234円", 1234},
        {"1234,567", 1234567},
        {"1,23", 1},
        {"1,2345", 1},
        {"1,", 1},
        {"1,,200", 1},
        {"1,200.5,000", 1200.5},
        {",200", 0},
        {"1.5,000", 1.5},
        {"1,2３4", 1234},
        {"1e3,000", 1000},
        // As Japanese quote pages write large figures; "1,134万" read 1134.
        {"1,134万", 11340000},
        {"1.2億", 120000000},
        {"１，１３４万", 11340000},
        {"３千", 3000},
        {"1.2 億円", 120000000},
        {"-5万", -50000},
        {"1.1千", 1100},
        {"2e-4万", 2},
        {"0.1億", 10000000},
        {"万", 0},
        {"5百", 5},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::optional<double> value = ReadNumber(text);
        // ASSERT stops the test at the first nullopt, so the dereference below never touches an
        // empty optional.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, expected);
    }
}

TEST(ReadNumber, NegativeZeroReadsAsZero) {
    // EXPECT_EQ cannot tell -0.0 from 0.0, since they compare equal, so signbit checks the sign;
    // "-1e-400" underflows to zero and must lose its sign as well.
    for (const char* text : {"-0", "-0.0", "-0e5", "-1e-400", "－０"}) {
        SCOPED_TRACE(text);
        const std::optional<double> value = ReadNumber(text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, 0.0);
        EXPECT_FALSE(std::signbit(*value));
    }
}

TEST(ReadNumber, MagnitudeTooLargeForADoubleIsNotAValue) {
    // "1e305億" overflows only after the multiplier: 1e305 times 1e8 is 1e313, past the largest
    // double.
    const std::string cases[] = {
        "1e400", "-1e400", "1.8e308", "0.0001e400", "1e99999999999999999999", std::string(400, '9'), "1e305億",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadNumber(text), std::nullopt);
    }
}

TEST(ReadNumber, InvalidUtf8EndsTheNumber) {
    // The literals are split so that a hex escape such as \xFF cannot swallow the digit after it;
    // texts starting "12" read 12 and the rest read 0.
    for (const char* text : {"12\xFF" "3", "12\xEF\xBC", "12\xE2\x88", "\xC2" "5"}) {
        SCOPED_TRACE(text);
        const std::optional<double> value = ReadNumber(text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, std::string_view(text).starts_with("12") ? 12 : 0);
    }
}

// Plain decimals of up to 15 digits take a shorter road than std::from_chars;
// a value rounded differently there would move a count or a box by one ulp.
TEST(ReadNumber, ShortDecimalsRoundAsFromChars) {
    // A fixed seed makes every run test the same texts.
    std::mt19937_64 random(20261213);
    for (int i = 0; i < 200'000; ++i) {
        // One to 17 digits, so some texts are longer than the 15-digit road and go through the
        // other one.
        const int digits = 1 + static_cast<int>(random() % 17);
        std::string text;
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
        // Decimals run from 0 to digits - 1, so at least one digit stays before the point: with
        // five digits and two decimals, "12345" becomes "123.45".
        const int decimals = static_cast<int>(random() % static_cast<unsigned>(digits));
        if (decimals > 0) text.insert(text.end() - decimals, '.');
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const std::optional<double> value = ReadNumber(text);
        ASSERT_TRUE(value.has_value()) << text;
        // Compared as bits, so the results must match to the last bit.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(expected)) << text;
        // A plain decimal must be read whole, with no byte left over.
        ASSERT_EQ(forecast::ReadNumberPrefix(text).end, text.size()) << text;
    }
}

TEST(ReadNumber, TimeIsLinearInTheLengthOfTheText) {
    constexpr std::size_t kLength = 1'000'000;
    std::string grouped = "1";
    while (grouped.size() < kLength) grouped += ",000";
    // Each million-character text loads a different part of the reader: digits, leading zeros,
    // zeros in a fraction or an exponent, leading blanks, comma groups and bare commas.
    const std::string cases[] = {
        std::string(kLength, '9'),
        std::string(kLength, '0') + "1",
        "0." + std::string(kLength, '0') + "1",
        "1e" + std::string(kLength, '0') + "1",
        std::string(kLength, ' ') + "1",
        grouped,
        std::string(kLength, ','),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 12) + "...");
        const auto start = std::chrono::steady_clock::now();
        (void)ReadNumber(text);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // A million characters take a few milliseconds; anything quadratic takes minutes.
        EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    }
}

struct FormatCase {
    double value;
    const char* expected;
};

// The cases show where the notation switches: 1e20 is written in full but 1e21 takes an exponent,
// and 1e-6 is written as a fraction but 1e-7 is not.
TEST(FormatNumber, WritesThePlainShortestText) {
    const FormatCase cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {120, "120"},
        {-5, "-5"},
        {0.5, "0.5"},
        {100.25, "100.25"},
        {0.1, "0.1"},
        {1234567, "1234567"},
        {1e6, "1000000"},
        {1e-6, "0.000001"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {1.5e300, "1.5e+300"},
        {-2.5e-10, "-2.5e-10"},
        {4.9e-324, "5e-324"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(FormatNumber(value), expected);
    }
}

// Formatting and then reading must give back the same value.
void ExpectReadsBack(double value) {
    const std::string text = FormatNumber(value);
    SCOPED_TRACE(text);
    const std::optional<double> back = ReadNumber(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, value);
}

TEST(FormatNumber, ReadsBackToTheSameValue) {
    using limits = std::numeric_limits<double>;
    // Neighbours of both switch points, the largest and smallest doubles, subnormals, and integers
    // too large for every one of them to be exact in a double.
    const double awkward[] = {
        0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 1e-6, std::nextafter(1e-6, 0.0),
        std::nextafter(1e-6, 1.0), 1e21, std::nextafter(1e21, 0.0), 1e20, 1e22,
        limits::max(), -limits::max(), limits::min(), limits::denorm_min(),
        std::nextafter(limits::min(), 0.0), 9007199254740993.0, 123456789012345678.0,
    };
    for (const double value : awkward) {
        ExpectReadsBack(value);
        ExpectReadsBack(-value);
    }
    std::mt19937_64 random(20261211);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 200'000; ++i) {
        // Random bit patterns cover every exponent; NaNs and infinities are skipped.
        const double value = std::bit_cast<double>(bits(random));
        if (std::isfinite(value)) ExpectReadsBack(value);
    }
}

}  // namespace

namespace {

// Where the number ends decides whether a price file's cell is a number alone.
TEST(ReadNumberPrefix, EndsWhereTheNumberEnds) {
    struct PrefixCase {
        const char* text;
        std::size_t end;
    };
    // End is a byte offset into UTF-8: "－５" ends at 6 because each full-width character takes
    // three bytes. " 120 " ends at 4, leaving out the trailing blank. "1.2M" ends at 3 because M
    // is no multiplier, and "3億5千" ends at 4, after the first multiplier only.
    const PrefixCase cases[] = {
        {"", 0},          {"abc", 0},        {"-", 0},           {".", 0},
        {"120", 3},       {" 120 ", 4},      {"12円", 2},        {"1,234,500", 9},
        {"1,23", 1},      {"5.", 2},         {"1e", 1},          {"1e5", 3},
        {"1.2M", 3},      {"¥1,200", 7},     {"－５", 6},        {"１２３", 9},
        {"\u30001", 4},   {"1e400", 5},      {"1e-400", 6},      {"-0", 2},
        {"3万円", 4},      {"3 万", 5},        {"3億5千", 4},
    };
    for (const auto& [text, end] : cases) {
        SCOPED_TRACE(text);
        const forecast::NumberPrefix number = forecast::ReadNumberPrefix(text);
        EXPECT_EQ(number.end, end);
        // The value must equal ReadNumber's, nullopt included, as with "1e400".
        EXPECT_EQ(number.value, forecast::ReadNumber(text));
    }
}

TEST(IsBlank, OnlyTheBlanksTheReaderSkips) {
    for (const char* blank : {"", " ", "\t\r\n", "\u3000", "\u00A0 "}) {
        SCOPED_TRACE(blank);
        EXPECT_TRUE(forecast::IsBlank(blank));
    }
    // The ideographic comma and a digit after a blank are not blank.
    for (const char* text : {"x", " 0", "\u3001", "円"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(forecast::IsBlank(text));
    }
}

}  // namespace
