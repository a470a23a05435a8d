#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "counting/counting.h"
#include "counting/exact_scale.h"
#include "counting/report.h"
#include "counting/statistics.h"
#include "forecast/forecast.h"
#include "price_files/dates.h"
#include "price_files/shown_text.h"
#include "reports/chart.h"
#include "reports/report_json.h"
#include "reports/report_text.h"
#include "reports/report_writer.h"
#include "reports/stock_list.h"
#include "tests/price_files.h"

namespace {

using price_files::Read;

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
    const auto counts = [&report](std::int32_t score) { return report.by_score[forecast::ScoreIndex(score)]; };
    EXPECT_EQ(counts(-2).days, 1);
    EXPECT_EQ(counts(-2).fell, 1);
    EXPECT_EQ(counts(2).days, 1);
    EXPECT_EQ(counts(2).rose, 1);
    EXPECT_EQ(counts(1).days, 1);
    EXPECT_EQ(counts(1).unchanged, 1);
    EXPECT_EQ(report.called, 2);
    EXPECT_EQ(report.hits, 2);
    EXPECT_EQ(report.first_date, 20240101);
    EXPECT_EQ(report.last_date, 20240108);
    EXPECT_EQ(report.latest->text(), "明日は大きな変化はないでしょう");  // 115 after 115 after 110: no rule holds
}

// A history as quote sites give one: a random walk of `usual` daily moves
// with volumes noisy about a level, for the split detector to be tried on.
struct History {
    backtest::TradingDays days;
    double usual_move = 0;  // the mean |move| of the days before `at`
};

struct HistoryShape {
    std::size_t length = 240;
    std::size_t at = 150;        // the day something happens
    double price_factor = 1;     // the close from `at` on, times this
    double volume_factor = 1;    // the volume's level from `at` on, times this
    double usual_moves = 0;      // and `at`'s own move besides, in the stock's usual moves
    bool back_next_day = false;  // only `at` is changed: a mistyped row
    double day_volume = 1;       // `at`'s own volume, times this
};

History MakeHistory(const HistoryShape& shape, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> move(0, 0.02), noise(0, 0.5);
    std::vector<double> closes{1000};
    for (std::size_t day = 1; day < shape.length; ++day) closes.push_back(closes.back() * std::exp(move(random)));
    History history;
    for (std::size_t day = 1; day < shape.at; ++day) history.usual_move += std::fabs(closes[day] / closes[day - 1] - 1);
    history.usual_move /= static_cast<double>(shape.at - 1);
    // `at`'s own move is the one asked for, not the walk's.
    const double walked = closes[shape.at] / closes[shape.at - 1];
    for (std::size_t day = shape.at; day < shape.length; ++day) closes[day] *= (1 + shape.usual_moves * history.usual_move) / walked;
    for (std::size_t day = 0; day < shape.length; ++day) {
        const bool changed = shape.back_next_day ? day == shape.at : day >= shape.at;
        double close = closes[day] * (changed ? shape.price_factor : 1);
        double volume = 10000 * std::exp(noise(random)) * (changed ? shape.volume_factor : 1);
        if (day == shape.at) volume *= shape.day_volume;
        close = std::round(close * 10) / 10;
        volume = std::round(volume);
        const auto d = static_cast<std::uint32_t>(day);
        const auto date = static_cast<std::int32_t>((2020 + d / 336) * 10000 + (1 + d / 28 % 12) * 100 + 1 + d % 28);
        history.days.push_back({close, volume, date, d + 2});
    }
    return history;
}

std::string Named(const backtest::Report& report) {
    std::string said;
    for (int i = 0; i < std::min<int>(report.split_count, static_cast<int>(report.splits.size())); ++i) {
        said += backtest::DateText(report.splits[static_cast<std::size_t>(i)].date) + " " +
                backtest::SplitRatio(report.splits[static_cast<std::size_t>(i)]) + ";";
    }
    return said;
}

// A split whose day also moved was missed (a 1:5 split on a 3 % day, any
// 2:3), and a crash, a news jump, a mistyped row and a cheap stock were
// taken for splits, each rescaling a history. A split is a ratio companies
// use, give or take two and a half of the stock's usual moves that day,
// borne out by the next day's price and the volume's level for weeks after.
TEST(RunBacktest, NamesSplitsWhereTheDaysShowThemAndNowhereElse) {
    std::vector<std::pair<std::string, HistoryShape>> splits;
    for (const backtest::SplitRatioEntry& ratio : backtest::kSplitRatios) {
        const double shares = static_cast<double>(ratio.to) / ratio.from;
        for (const double usual_moves : {-2.5, 0.0, 2.5}) {
            splits.push_back({std::string(ratio.text) + " moving " + std::to_string(usual_moves),
                              {.price_factor = 1 / shares, .volume_factor = shares, .usual_moves = usual_moves}});
        }
    }
    for (const auto& [name, shape] : splits) {
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(name + ", seed " + std::to_string(seed));
            const History history = MakeHistory(shape, seed);
            const backtest::Report report = backtest::RunBacktest(history.days);
            ASSERT_EQ(report.split_count, 1) << Named(report);
            const backtest::Split& split = report.splits[0];
            EXPECT_EQ(split.date, history.days[shape.at].date);
            EXPECT_EQ(backtest::SplitRatio(split), name.substr(0, name.find(' ')));
            EXPECT_TRUE(split.confirmed);
        }
    }
    const std::pair<std::string, HistoryShape> no_splits[] = {
        {"a fall by half on unchanged volume", {.price_factor = 0.5, .day_volume = 3}},
        {"a fall by two thirds on a busy day", {.price_factor = 1 / 3.0, .day_volume = 8}},
        {"a doubling on a quiet day", {.price_factor = 2, .day_volume = 0.3}},
        {"one row at half price, back the next day", {.price_factor = 0.5, .volume_factor = 2, .back_next_day = true}},
        {"one row at five times the price", {.price_factor = 5, .volume_factor = 0.2, .back_next_day = true}},
        {"a quiet history", {}},
    };
    for (const auto& [name, shape] : no_splits) {
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(name + ", seed " + std::to_string(seed));
            EXPECT_EQ(backtest::RunBacktest(MakeHistory(shape, seed).days).split_count, 0)
                << Named(backtest::RunBacktest(MakeHistory(shape, seed).days));
        }
    }
    // A stock quoted in whole yen from 1 to 6: one yen is too coarse a step
    // to tell a split from a move.
    std::mt19937_64 random(7);
    backtest::TradingDays cheap;
    for (std::uint32_t day = 0; day < 250; ++day) {
        cheap.push_back({static_cast<double>(1 + random() % 6), static_cast<double>(1000 + random() % 50000),
                         static_cast<std::int32_t>(20240101 + day / 28 * 100 + day % 28), day + 2});
    }
    EXPECT_EQ(backtest::RunBacktest(cheap).split_count, 0) << Named(backtest::RunBacktest(cheap));
}

// A split among the last days is judged on the days there are, named, and
// said to be not yet confirmed, in the text and the JSON.
TEST(RunBacktest, ASplitInTheLastDaysIsNamedNotYetConfirmed) {
    for (const std::size_t days_after : {1u, 2u, 10u, 59u}) {
        SCOPED_TRACE(days_after);
        const HistoryShape shape{.length = 150 + days_after, .at = 150, .price_factor = 0.2, .volume_factor = 5};
        const History history = MakeHistory(shape, 3);
        const backtest::Report report = backtest::RunBacktest(history.days);
        ASSERT_EQ(report.split_count, 1);
        EXPECT_EQ(report.splits[0].date, history.days[150].date);
        EXPECT_FALSE(report.splits[0].confirmed);
        EXPECT_NE(backtest::FormatReport(report).find("\t1:5\t" + std::string(backtest::kSplitNotYetConfirmed)), std::string::npos);
        const std::string json = backtest::JsonReports({{.file = "x.csv", .report = report}}, {});
        EXPECT_NE(json.find("\"confirmed\": false"), std::string::npos) << json;
        // The latest verdict is from the days on the later scale.
        const backtest::Report adjusted = [&] {
            backtest::TradingDays days;
            for (const backtest::TradingDay& day : history.days) days.push_back(backtest::OnLatestScale(day, report));
            return backtest::RunBacktest(days);
        }();
        EXPECT_EQ(report.latest, adjusted.latest);
        EXPECT_EQ(report.hits, adjusted.hits);
        EXPECT_EQ(adjusted.split_count, 0);
    }
}

// Counted with a 1:5 split in it, a history gives the counts of the same
// history put on the later scale beforehand, and names the split.
TEST(RunBacktest, ASplitIsNoMove) {
    backtest::TradingDays raw, adjusted;
    for (std::uint32_t i = 0; i < 100; ++i) {
        // On the split day the close stays where it was, on the new scale.
        const std::uint32_t at = i == 30 ? 29 : i;
        const double close = 100 + (at * 7) % 13, volume = 1000 + (i * 11) % 17 * 100;
        const double factor = i < 30 ? 5 : 1;
        const int date = 20240101 + static_cast<int>(i / 28) * 100 + static_cast<int>(i % 28);
        raw.push_back({close * factor, volume / factor, date, i + 2});
        adjusted.push_back({close, volume, date, i + 2});
    }
    const backtest::Report split = backtest::RunBacktest(raw);
    const backtest::Report expected = backtest::RunBacktest(adjusted);
    for (std::size_t score = 0; score < expected.by_score.size(); ++score) {
        EXPECT_EQ(split.by_score[score].days, expected.by_score[score].days);
        EXPECT_EQ(split.by_score[score].rose, expected.by_score[score].rose);
        EXPECT_EQ(split.by_score[score].fell, expected.by_score[score].fell);
    }
    EXPECT_EQ(split.called, expected.called);
    EXPECT_EQ(split.hits, expected.hits);
    EXPECT_EQ(split.latest, expected.latest);
    EXPECT_NEAR(split.move_after_other, expected.move_after_other, 1e-9);
    ASSERT_EQ(split.split_count, 1);
    EXPECT_EQ(split.splits[0].date, raw[30].date);
    EXPECT_EQ(backtest::SplitRatio(split.splits[0]), "1:5");
    EXPECT_TRUE(split.splits[0].confirmed);
    EXPECT_EQ(expected.split_count, 0);
    const std::string text = backtest::FormatReport(split);
    EXPECT_NE(text.find("株式分割\t" + backtest::DateText(raw[30].date) + "\t1:5\n"), std::string::npos) << text;
    EXPECT_EQ(backtest::FormatReport(expected).find("株式分割"), std::string::npos);
    const std::string json = backtest::JsonReports({{.file = "x.csv", .report = split}}, {});
    EXPECT_NE(json.find("\"ratio\": \"1:5\""), std::string::npos) << json;
    // The days before it, as the window shows the last three, on its scale.
    const backtest::TradingDay before = backtest::OnLatestScale(raw[29], split);
    EXPECT_EQ(before.close, raw[29].close / 5);
    EXPECT_EQ(before.volume, raw[29].volume * 5);
    EXPECT_EQ(backtest::OnLatestScale(raw[30], split).close, raw[30].close);
}

// Weekly or monthly rows were reported as if each verdict were about
// tomorrow: where most rows are a week or more apart, the report and its
// JSON say that a verdict is about the next row.
TEST(RunBacktest, RowsAWeekApartAreSaidToBe) {
    EXPECT_EQ(backtest::DayNumber(19700101), 0);
    EXPECT_EQ(backtest::DayNumber(20240101), 19723);
    EXPECT_EQ(backtest::DayNumber(20241230), 20087);
    EXPECT_EQ(backtest::DayNumber(20000229), 11016);
    struct SpacingCase {
        const char* name;
        int step;  // days between rows
        bool said;
    };
    const SpacingCase cases[] = {{"daily", 1, false}, {"six days", 6, false}, {"weekly", 7, true}, {"monthly", 30, true}};
    for (const SpacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        backtest::TradingDays days;
        for (int i = 0; i < 40; ++i) {
            const int n = 19723 + i * c.step;  // from 2024-01-01
            int date = 0;
            for (int candidate = 20240101; candidate < 20300101; ++candidate) {
                if (candidate % 100 >= 1 && candidate % 100 <= 31 && candidate / 100 % 100 >= 1 &&
                    candidate / 100 % 100 <= 12 && backtest::DayNumber(candidate) == n) {
                    date = candidate;
                    break;
                }
            }
            days.push_back({100.0 + i % 7, 1000.0 + i % 5, date, static_cast<std::uint32_t>(i + 2)});
        }
        const backtest::Report report = backtest::RunBacktest(days);
        EXPECT_EQ(report.rows_a_week_apart(), c.said);
        const std::string text = backtest::FormatReport(report);
        EXPECT_EQ(text.find("行の間隔\t1週間以上\t予想は翌日ではなく次の行についてです\n") != std::string::npos, c.said) << text;
        const std::string json = backtest::JsonReports({{.file = "x.csv", .report = report}}, {});
        EXPECT_EQ(json.find("rows_a_week_apart") != std::string::npos, c.said);
    }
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
    std::array<backtest::VerdictCounts, forecast::kScoreCount> expected{};
    for (std::size_t today = 2; today + 1 < cells.size(); ++today) {
        forecast::ForecastEntries entries;
        for (std::size_t day = 0; day < forecast::kDays; ++day) {
            entries.owarine[day] = unquoted(cells[today - day].first);
            entries.dekidaka[day] = unquoted(cells[today - day].second);
        }
        const forecast::ForecastResult result = forecast::RunForecast(entries);
        if (result.has_verdict) ++expected[forecast::ScoreIndex(forecast::ScoreOf(result.rules))].days;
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
// the terminal raw (escape sequences), turned round the text after them
// (bidi controls: "A\u202eB.exe" showed as "Aexe.B") and made megabyte-long
// messages.
TEST(Shown, EveryTextIsOneShortHarmlessLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"7203", "7203"},
        {"A\n的中\t999\t999\t100.0%", "A\\n的中\\t999\\t999\\t100.0%"},
        {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
        {"\r\x7f\xc2\x85\xc2\x9f\xc2\xa0", "\\r\\x7f\\u0085\\u009f\xc2\xa0"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\xff\xfe\xc3", "\\xff\\xfe\\xc3"},
        {"\xef\xbf\xbe", "\xef\xbf\xbe"},
        {"A\u202eB.exe", "A\\u202eB.exe"},
        {"\u061c\u200e\u200f\u202a\u2066\u2069", "\\u061c\\u200e\\u200f\\u202a\\u2066\\u2069"},
        {"a\u2028b\u2029c", "a\\u2028b\\u2029c"},
        {"\u2027\u202f\u2065\u206a日本", "\u2027\u202f\u2065\u206a日本"},
        {std::string(41, 'x'), std::string(40, 'x') + "…"},
        {std::string(40, 'x'), std::string(40, 'x')},
        {std::string(1 << 20, '\n'), [] { std::string s; for (int i = 0; i < 40; ++i) s += "\\n"; return s + "…"; }()},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text.substr(0, 50));
        EXPECT_EQ(backtest::Shown(text), shown);
    }
    // A shortened path lost its drive and saved nothing ("…:\users\…"): it
    // keeps its start and its file's name, and leaves out the middle.
    const std::pair<std::string, std::string> paths[] = {
        {"/home/山田/Downloads/" + std::string(30, 'p') + "/7203.csv", "/home/…" + std::string(24, 'p') + "/7203.csv"},
        {"C:\\Users\\yamada\\Documents\\株価データ\\2024年\\トヨタ（7203）.csv",
         "C:\\…\\Documents\\株価データ\\2024年\\トヨタ（7203）.csv"},
        {"data/" + std::string(50, 'n') + ".csv", "data/…" + std::string(30, 'n') + ".csv"},
        {std::string(50, 'n') + ".csv", "…" + std::string(35, 'n') + ".csv"},
        {"/short/7203.csv", "/short/7203.csv"},
    };
    for (const auto& [path, shown] : paths) EXPECT_EQ(backtest::ShownPath(path), shown) << path;
    EXPECT_EQ(backtest::ShownPath("/tmp/\xff\n.csv"), "/tmp/\\xff\\n.csv");
}

backtest::NamedReport SomeReport(const std::string& file, std::optional<std::string> code) {
    const backtest::TradingDays days = {{100, 1000, 20240101, 2}, {110, 2000, 20240102, 3},
                                        {120, 3000, 20240103, 4}, {110, 2000, 20240104, 5},
                                        {115, 1000, 20240105, 6}};
    return {.file = file, .code = std::move(code), .report = backtest::RunBacktest(days)};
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
// A close of 1e40 once made 値動き a figure cut at 31 characters without its
// "%": large figures are written whole, in a form that keeps their value.
TEST(FormatReport, LargeFiguresAreNeverCut) {
    const std::pair<double, const char*> cases[] = {
        {0.123456, "12.35%"},
        {9e12, "900000000000000.00%"},
        {1e13, "1000000000000000%"},
        {1e27, nullptr},  // nullptr: the shortest text that reads back, then %
        {3.2273889132736054e37, nullptr},
    };
    for (const auto& [mean, shown] : cases) {
        SCOPED_TRACE(mean);
        backtest::Report report;
        report.move_after_other = mean;
        report.move_days_other = 1;
        const std::string text = backtest::FormatReport(report);
        const std::string figure = shown ? shown : forecast::FormatNumber(mean * 100) + "%";
        EXPECT_NE(text.find("値動き\t-\t" + figure + "\n"), std::string::npos) << text;
        if (shown == nullptr) {
            EXPECT_EQ(forecast::ReadNumber(figure), mean * 100);
        }
    }
    EXPECT_EQ(backtest::PercentText(1e40), forecast::FormatNumber(1e42) + "%");
    EXPECT_EQ(backtest::PercentText(0.519), "51.9%");
}

// --json wrote "bad\xff\xfe.csv" as "bad\ufffd\ufffd.csv", a name no script
// could open: such a name also comes as the hex of its bytes.
TEST(JsonReports, ANameThatIsNotUtf8ComesExactlyToo) {
    const std::string json = backtest::JsonReports(
        {SomeReport("bad\xff\xfe.csv", std::nullopt), SomeReport("株価.csv", std::nullopt)},
        {{"x\x81.csv", std::nullopt, 0, messages::Msg("out of memory")}});
    EXPECT_NE(json.find("\"file_bytes\": \"626164fffe2e637376\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"file_bytes\": \"78812e637376\""), std::string::npos) << json;
    std::size_t named = 0;  // and for 株価.csv, which is UTF-8, none
    for (std::size_t at = 0; (at = json.find("file_bytes", at)) != std::string::npos; ++at) ++named;
    EXPECT_EQ(named, 2U) << json;
}

// A picture of a year and a month had one date on its axis, at the new year:
// it has three at the least once it spans a year.
TEST(StockChart, AYearOrMoreHasThreeDatesAtTheLeast) {
    for (const int months : {12, 13, 14, 23, 35, 36, 40, 120}) {
        SCOPED_TRACE(months);
        backtest::TradingDays days;
        std::uint32_t line = 2;
        for (int month = 0; month <= months; ++month) {
            for (int day = 1; day <= 28; day += 3) {
                const int year = 2020 + (5 + month) / 12, month_of_year = (5 + month) % 12 + 1;
                days.push_back({100.0 + (day + month) % 7, 1000.0 + day, year * 10000 + month_of_year * 100 + day, line++});
            }
        }
        const std::string svg = backtest::StockChart({.file = "x.csv", .report = backtest::RunBacktest(days)}, days);
        const std::regex date_label(R"(>\d{4}(-\d{2})?</text>)");
        const auto labels = std::distance(std::sregex_iterator(svg.begin(), svg.end(), date_label), std::sregex_iterator());
        EXPECT_GE(labels, 3);
    }
}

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

std::set<std::string> Words(std::string_view text) {
    std::set<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) words.insert(word);
    return words;
}

}  // namespace

// The JSON list writes each column's keys, those where they apply only there,
// and nothing the table of columns does not name.
TEST(ListColumns, TheJsonListWritesEachColumnsKeys) {
    backtest::Report plain = SomeReport("x.csv", std::nullopt).report;
    backtest::Report put_right = plain;
    put_right.split_count = 1;
    put_right.splits[0] = {20240103, 1, 5, true};
    put_right.wide_gaps = 3;
    put_right.gaps = 4;
    const struct {
        const char* name;
        backtest::NamedReport stock;
        bool where_they_apply;
    } cases[] = {
        {"plain", {.file = "plain.csv", .code = "7203", .report = plain, .name = "トヨタ", .close = 115}, false},
        {"split, weekly, a name not UTF-8", {.file = "odd\xff.csv", .report = put_right}, true},
    };
    for (const auto& [name, stock, where_they_apply] : cases) {
        SCOPED_TRACE(name);
        std::set<std::string> expected;
        for (const backtest::ListColumnEntry& column : backtest::kListColumns) {
            expected.merge(Words(column.json_keys));
            if (where_they_apply) expected.merge(Words(column.json_keys_where_they_apply));
        }
        std::string out;
        backtest::MakeJsonListWriter([&out](std::string_view piece) { out += piece; })->Write({&stock, 1});
        const nlohmann::json list = nlohmann::json::parse(out, nullptr, true, false);
        ASSERT_EQ(list.size(), 1u);
        std::set<std::string> written;
        for (const auto& [key, value] : list[0].items()) written.insert(key);
        EXPECT_EQ(written, expected);
    }
}

// A cell's text and its column's header are one line apart from the rest,
// whatever a file holds, so that the text list keeps a line a stock.
TEST(ListColumns, TheTextListIsALineAStockUnderItsHeader) {
    std::string out;
    const backtest::NamedReport stock{.file = "a\tb\n.csv", .code = "72\t03",
                                      .report = SomeReport("x.csv", std::nullopt).report, .name = "ト\nヨタ"};
    backtest::MakeTextListWriter([&out](std::string_view piece) { out += piece; })->Write({&stock, 1});
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 2u) << out;
    for (const std::string& line : lines) {
        EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')), backtest::kListColumnCount - 1)
            << line;
    }
    EXPECT_TRUE(lines[0].starts_with(std::string(backtest::kListColumns[0].name) + '\t'));
}

#ifndef _WIN32
// `x\ny.csv` (a backslash in the name) and `x<newline>y.csv` printed the same
// file cell: the backslash is doubled, so that a cell names one file.
TEST(ListColumns, AFileCellNamesOneFile) {
    std::vector<std::string> cells;
    for (const char* file : {"x\\ny.csv", "x\ny.csv"}) {
        std::string out;
        const backtest::NamedReport stock{.file = file, .report = SomeReport("x.csv", std::nullopt).report};
        backtest::MakeTextListWriter([&out](std::string_view piece) { out += piece; })->Write({&stock, 1});
        cells.push_back(out.substr(out.rfind('\t', out.size() - 2) + 1));
    }
    EXPECT_EQ(cells[0], "x\\\\ny.csv\n");
    EXPECT_EQ(cells[1], "x\\ny.csv\n");
}
#endif

namespace {

// A stock of `days` days whose next close follows the rules' verdict with
// chance `skill` (a rising verdict, a rise), and moves either way at even
// odds after a verdict of no change: 0.5 is a random walk, where the rules
// know nothing.
backtest::Report Walk(std::mt19937& random, int days, double skill) {
    std::uniform_real_distribution<double> uniform(0, 1);
    backtest::TradingDays walk;
    double close = 1000;
    int score = 0;
    for (int day = 0; day < days; ++day) {
        const int date = 20000101 + day / 336 * 10000 + day / 28 % 12 * 100 + day % 28;
        const bool with_verdict = uniform(random) < (score == 0 ? 0.5 : skill);
        const bool up = score == 0 ? with_verdict : (score > 0) == with_verdict;
        close *= up ? 1.01 : 0.99;
        walk.push_back({close, std::floor(1000 + 1000 * uniform(random)), date, static_cast<std::uint32_t>(day + 2)});
        if (walk.size() >= forecast::kDays) {
            forecast::EntryValues values{};
            for (std::size_t k = 0; k < forecast::kDays; ++k) {
                values.closes[k] = walk[walk.size() - 1 - k].close;
                values.volumes[k] = walk[walk.size() - 1 - k].volume;
            }
            score = forecast::kVerdicts[forecast::VerdictIndex(forecast::ScoreOf(forecast::ForecastFromValues(values).rules))].score;
        }
    }
    return backtest::RunBacktest(walk);
}

struct Labels {
    int better = 0;
    int worse = 0;
};

Labels LabelsOf(const std::vector<backtest::Report>& reports, bool together) {
    std::vector<const backtest::Report*> judged;
    for (const backtest::Report& report : reports) judged.push_back(&report);
    const std::vector<backtest::Chances> chances = backtest::ChancesTogether(judged);
    Labels labels;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const backtest::Conclusion conclusion =
            together ? backtest::ConclusionOf(reports[i], chances[i]) : backtest::ConclusionOf(reports[i]);
        labels.better += conclusion == backtest::Conclusion::kBetter;
        labels.worse += conclusion == backtest::Conclusion::kWorse;
    }
    return labels;
}

}  // namespace

// Each stock tested alone at 5 % labelled a dozen of 200 random walks in
// every list as beating or trailing chance: judged together, a whole list
// of stocks without skill gives such a label in about one list in ten, and
// a stock with real skill still shows among them.
TEST(ChancesTogether, LuckIsNoSkillInAListAndSkillStillShows) {
    std::mt19937 random(20241230);
    constexpr int kLists = 10;
    Labels alone, together;
    for (int list = 0; list < kLists; ++list) {
        std::vector<backtest::Report> walks;
        for (int stock = 0; stock < 200; ++stock) walks.push_back(Walk(random, 1000, 0.5));
        const Labels by_one = LabelsOf(walks, false), by_all = LabelsOf(walks, true);
        alone.better += by_one.better;
        alone.worse += by_one.worse;
        together.better += by_all.better;
        together.worse += by_all.worse;
    }
    EXPECT_GE(alone.better + alone.worse, 5 * kLists);  // what luck gives each stock tested alone
    EXPECT_LE(together.better + together.worse, 4) << together.better << " better, " << together.worse << " worse";

    std::vector<backtest::Report> market;
    for (int stock = 0; stock < 200; ++stock) market.push_back(Walk(random, 1000, stock % 40 == 0 ? 0.62 : 0.5));
    std::vector<const backtest::Report*> judged;
    for (const backtest::Report& report : market) judged.push_back(&report);
    const std::vector<backtest::Chances> chances = backtest::ChancesTogether(judged);
    for (std::size_t stock = 0; stock < market.size(); stock += 40) {
        SCOPED_TRACE(stock);
        EXPECT_EQ(backtest::ConclusionOf(market[stock], chances[stock]), backtest::Conclusion::kBetter)
            << market[stock].hits << " of " << market[stock].called << ", adjusted " << chances[stock].above_adjusted;
    }
}

// The Benjamini-Hochberg step-up, as its textbook example has it: each
// chance times m over its rank, the least of those at or above it, never
// above 1; alone, a chance is its own adjusted figure.
TEST(ChancesTogether, AdjustedAsBenjaminiAndHochbergAdjust) {
    const struct {
        std::vector<double> chances;
        std::vector<double> adjusted;
    } cases[] = {
        {{0.01, 0.04, 0.03, 0.005}, {0.02, 0.04, 0.04, 0.02}},
        {{0.9, 0.8}, {0.9, 0.9}},
        {{0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}},
        {{0.6, 0.001}, {0.6, 0.002}},
        {{0.04}, {0.04}},
        {{}, {}},
    };
    for (const auto& [chances, adjusted] : cases) {
        const std::vector<double> got = backtest::AdjustedChances(chances);
        ASSERT_EQ(got.size(), adjusted.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], adjusted[i], 1e-12) << "chance " << chances[i];
            EXPECT_GE(got[i], chances[i]);
        }
    }
}

// Sorted by its ratio, 4 hits of 5 topped 300 of 500: 的中率 and この予想の
// 的中 sort by the low end of their 95 % interval, and say so in their
// headers' tool tips.
TEST(ListColumns, HitRatiosSortByTheLowEndOfTheirInterval) {
    const auto stock = [](int hits, int called) {
        backtest::Report report;
        report.hits = hits;
        report.called = called;
        report.called_up = called;
        report.rose = hits;
        // Every call was 明日は上がる確率が高いでしょう, the latest verdict too.
        backtest::VerdictCounts& counts = report.by_score[forecast::ScoreIndex(forecast::kMaxScore)];
        counts = {.days = called, .rose = hits, .fell = called - hits};
        report.latest = backtest::LatestForecast{forecast::kMaxScore};
        return backtest::NamedReport{.file = std::to_string(hits) + "-of-" + std::to_string(called) + ".csv",
                                     .report = report};
    };
    const backtest::NamedReport few = stock(4, 5), many = stock(300, 500);
    for (const backtest::ListColumn column : {backtest::ListColumn::kHitRatio, backtest::ListColumn::kVerdictHits}) {
        SCOPED_TRACE(backtest::EntryOf(column).name);
        const backtest::ListCells few_cells = backtest::ListCellsOf(few, few.file, std::nullopt);
        const backtest::ListCells many_cells = backtest::ListCellsOf(many, many.file, std::nullopt);
        const auto order = backtest::CompareListRows(
            few_cells, backtest::ListKeysOf(few, few_cells, std::nullopt), many_cells,
            backtest::ListKeysOf(many, many_cells, std::nullopt), column);
        EXPECT_TRUE(order < 0) << few_cells[static_cast<std::size_t>(column)] << " against "
                               << many_cells[static_cast<std::size_t>(column)];
        EXPECT_NE(backtest::EntryOf(column).tip.find("下の端"), std::string_view::npos);
    }
}

// A file whose split the report named was drawn on its raw closes: an
// unmarked 80 % cliff, an axis up to 1,000 for a stock at 200. It is drawn
// on the later scale, as the counts use, the split marked with its ratio and
// date; --as-is draws the file as it stands.
TEST(StockChart, ASplitIsDrawnOnTheLaterScaleAndMarked) {
    backtest::TradingDays days;
    for (std::uint32_t day = 0; day < 60; ++day) {
        const bool after = day >= 30;
        days.push_back({(after ? 200.0 : 1000.0) + day % 3, after ? 5000.0 + day : 1000.0 + day,
                        static_cast<std::int32_t>(20240101 + day / 28 * 100 + day % 28), day + 2});
    }
    const std::regex tick(R"(>(\d+)</text>)");
    const auto highest_tick = [&](const std::string& svg) {
        int highest = 0;
        for (auto at = std::sregex_iterator(svg.begin(), svg.end(), tick); at != std::sregex_iterator(); ++at) {
            highest = std::max(highest, std::stoi((*at)[1]));
        }
        return highest;
    };
    const backtest::Report report = backtest::RunBacktest(days);
    ASSERT_EQ(report.split_count, 1);
    const std::string svg = backtest::StockChart({.file = "x.csv", .report = report}, days);
    EXPECT_LT(highest_tick(svg), 300) << svg;
    EXPECT_NE(svg.find("class=\"split\""), std::string::npos);
    EXPECT_NE(svg.find("株式分割 1:5（2024-02-03）"), std::string::npos);
    const backtest::Report as_is = backtest::RunBacktest(days, {}, backtest::Splits::kAsIs);
    const std::string raw = backtest::StockChart({.file = "x.csv", .report = as_is}, days, backtest::Splits::kAsIs);
    EXPECT_GE(highest_tick(raw), 1000);
    EXPECT_EQ(raw.find("class=\"split\""), std::string::npos);
}

// 1108.2 after a 1:3 split was 369.40000000000003: a day unchanged across the
// split counted as a fall, and the boxes showed a figure nobody writes.
TEST(ScaledExactly, GivesTheDoubleNearestTheExactDecimal) {
    const struct {
        double value;
        std::uint32_t times, over;
        double scaled;
    } cases[] = {
        {1108.2, 1, 3, 369.4},
        {1111.9, 1, 3, 370.6333333333333},  // no decimal holds 370.6333…: the nearest double, where plain arithmetic gave …34
        {0.3, 1, 3, 0.1},
        {12345.67, 5, 1, 61728.35},
        {1e-300, 1, 100, 1e-302},
        {-4.4, 1, 2, -2.2},
        {1e308, 100, 1, 1e308 * 100},  // beyond the doubles: as plain arithmetic gives it
        {0, 1, 3, 0},
    };
    for (const auto& [value, times, over, scaled] : cases) {
        SCOPED_TRACE(std::to_string(value) + " * " + std::to_string(times) + " / " + std::to_string(over));
        EXPECT_EQ(backtest::ScaledExactly(value, times, over), scaled);
    }
    EXPECT_NE(1108.2 / 3, 369.4);  // what plain arithmetic gave
    EXPECT_EQ(forecast::FormatNumber(backtest::ScaledExactly(1108.2, 1, 3)), "369.4");
}

TEST(RunBacktest, ADayUnchangedAcrossASplitIsNoMove) {
    // 1:3 on the 5th: 1108.2 then 369.4 on three times the volume, then a rise.
    const backtest::TradingDays days = {{1100, 1000, 20240101, 2}, {1105.5, 1100, 20240102, 3},
                                        {1108.2, 1000, 20240103, 4}, {369.4, 3000, 20240104, 5},
                                        {370, 3100, 20240105, 6},    {371, 3000, 20240108, 7}};
    const backtest::Report report = backtest::RunBacktest(days);
    ASSERT_EQ(report.split_count, 1);
    EXPECT_EQ(backtest::OnLatestScale(days[2], report).close, 369.4);
    // The day after the split followed an unchanged close: it moved from no day.
    std::size_t unchanged = 0;
    for (const backtest::VerdictCounts& counts : report.by_score) unchanged += static_cast<std::size_t>(counts.unchanged);
    EXPECT_EQ(unchanged, 1u);
}
