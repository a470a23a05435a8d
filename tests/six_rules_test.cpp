// The backtest over a table of six rules (six_rules/forecast/rule_table.h),
// whose scores run from -2 to +4: every count must still land on its own
// score and verdict. With tables sized for -2 to +2, a score of +3 was
// written past the counts, over the period's first date.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "counting/counting.h"
#include "counting/record.h"
#include "forecast/forecast.h"
#include "reports/report_json.h"
#include "reports/report_text.h"

namespace {

// Oldest first. Day 3 (90 after 100 after 95, volumes falling): rules 3 to
// 6 hold, +4, then a rise. Day 4 (95 after 90 after 100, both at or above
// their means): rules 1, 2 and 6, -1, then a fall. The day after the last
// (94 after 95 after 90, volume 700 below its mean): rules 3 and 5, +2.
const backtest::TradingDays kDays = {
    {95, 1200, 20240101, 2}, {100, 1000, 20240102, 3}, {90, 800, 20240103, 4},
    {95, 900, 20240104, 5},  {94, 700, 20240105, 6},
};

TEST(SixRules, TheScoreRangeFollowsTheTable) {
    EXPECT_EQ(forecast::kRuleCount, 6);
    EXPECT_EQ(forecast::kMinScore, -2);
    EXPECT_EQ(forecast::kMaxScore, 4);
}

TEST(SixRules, EveryScoreIsCountedInItsPlace) {
    const backtest::Report report = backtest::RunBacktest(kDays);
    struct Row {
        std::int32_t score;
        int days, rose, fell;
    };
    const Row rows[] = {{-2, 0, 0, 0}, {-1, 1, 0, 1}, {0, 0, 0, 0}, {1, 0, 0, 0},
                        {2, 0, 0, 0},  {3, 0, 0, 0},  {4, 1, 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.score);
        const backtest::VerdictCounts& counts = report.by_score[forecast::ScoreIndex(row.score)];
        EXPECT_EQ(counts.days, row.days);
        EXPECT_EQ(counts.rose, row.rose);
        EXPECT_EQ(counts.fell, row.fell);
    }
    EXPECT_EQ(report.first_date, 20240101);
    EXPECT_EQ(report.last_date, 20240105);
    EXPECT_EQ(report.called, 2);
    EXPECT_EQ(report.hits, 2);
    EXPECT_EQ(report.latest->text(), "明日は上がる確率が高いでしょう");
}

TEST(SixRules, TheReportsShowScoresBeyondTwoUnderTheirVerdict) {
    const backtest::Report report = backtest::RunBacktest(kDays);
    const std::string text = backtest::FormatReport(report);
    EXPECT_NE(text.find("明日は下げる可能性があります\t1\t0\t1\t0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("明日は上がる確率が高いでしょう\t1\t1\t0\t0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("期間\t2024-01-01\t2024-01-05\n"), std::string::npos) << text;
    EXPECT_NE(text.find("的中\t2\t2\t100.0%\n"), std::string::npos) << text;

    const std::string json = backtest::JsonReports({{.file = "six.csv", .report = report}}, {});
    EXPECT_NE(json.find("\"first_date\": \"2024-01-01\""), std::string::npos) << json;

    const backtest::Record record = backtest::RecordOf(report);
    // The latest verdict, +2, was given before at +4.
    EXPECT_EQ(record.verdict, "明日は上がる確率が高いでしょう");
    EXPECT_EQ(record.after_verdict.days, 1);
    ASSERT_TRUE(record.verdict_hits.has_value());
    EXPECT_EQ(record.verdict_hits->part, 1);
    EXPECT_EQ(record.verdict_hits->whole, 1);
    EXPECT_EQ(record.hits.part, 2);
    EXPECT_EQ(record.hits.whole, 2);
}

}  // namespace
