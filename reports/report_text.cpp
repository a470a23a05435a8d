#include "reports/report_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "counting/counting.h"
#include "counting/statistics.h"
#include "forecast/forecast.h"
#include "price_files/dates.h"
#include "price_files/shown_text.h"

namespace backtest {
namespace {

// A figure with `decimals` places; from 1e15 on, where places would only be
// noise and the digits run long, the shortest text that reads back as the
// same double, so that no figure is ever cut.
std::string Figure(double value, int decimals) {
    if (!(std::fabs(value) < 1e15)) return forecast::FormatNumber(value);
    char text[32];  // below 1e15 with a few places: 22 characters at the most
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string CountLine(const char* name, int part, int whole) {
    return std::string(name) + '\t' + std::to_string(part) + '\t' + std::to_string(whole) + '\t' +
           RatioText(part, whole) + '\n';
}

std::string MeanMoveText(double sum, int days) {
    const std::optional<double> mean = MeanMove(sum, days);
    if (!mean) return "-";
    return Figure(*mean * 100, 2) + '%';
}

// The splits the counts were put right for: "株式分割	2024-03-05	1:5", the
// latest few, after a line for how many more there were; one among the last
// days says that it is not yet confirmed.
std::string SplitLines(const Report& report) {
    std::string out;
    const std::size_t listed = std::min<std::size_t>(static_cast<std::size_t>(report.split_count), report.splits.size());
    if (static_cast<std::size_t>(report.split_count) > listed) {
        out += "株式分割\tほか\t" + std::to_string(static_cast<std::size_t>(report.split_count) - listed) + "回\n";
    }
    for (std::size_t i = 0; i < listed; ++i) {
        const Split& split = report.splits[i];
        out += "株式分割\t" + DateText(split.date) + '\t' + SplitRatio(split);
        if (!split.confirmed) out += "\t" + std::string(kSplitNotYetConfirmed);
        out += '\n';
    }
    return out;
}

std::string ReportLines(const NamedReport& named, const Chances& chances) {
    std::string out = "ファイル\t" + ShownPath(named.file);
    if (named.code || !named.name.empty()) out += '\t' + (named.code ? Shown(*named.code) : std::string());
    if (!named.name.empty()) out += '\t' + Shown(named.name);
    return out + '\n' + FormatReport(named.report, chances);
}

std::string Expected(const ChanceCount& count) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.1f", count.expected());
    return expected;
}

// The pooled report, how many passed 5 % against how many luck alone
// passes, and what it all comes to.
std::string PooledLines(const Report& pooled, const ChanceCount& count) {
    std::string out = "合計\n" + FormatFigures(pooled);
    out += "偶然5%未満\t" + std::to_string(count.below) + '\t' + std::to_string(count.of) + '\t' + Expected(count) + '\n';
    out += "見立て\t" + std::string(ConclusionSentence(ConclusionOf(pooled)));
    if (count.of > 1) {
        out += "。" + std::to_string(count.of) + "銘柄を試したので、偶然だけでも" + Expected(count) +
               "銘柄ほどは偶然5%未満になります";
    }
    return out + '\n';
}

class TextReportWriter final : public ReportWriter {
public:
    explicit TextReportWriter(Out out) : ReportWriter(std::move(out)) {}

    void AddFault(const NamedFault&) override {}

private:
    void Take(const NamedReport& named, const Chances& chances, std::size_t) override {
        // A file without a code column, alone, gives its report bare, as
        // scripts read it, whatever its title or name says.
        const bool bare = report_count() == 1 && (named.titled || (!named.code && named.name.empty()));
        out_(bare ? FormatReport(named.report, chances) : ReportLines(named, chances));
    }

    void Finish() override {
        if (report_count() > 1) out_(PooledLines(pooled_, count_));
    }
};

}  // namespace

std::string PercentText(double fraction) { return Figure(fraction * 100, 1) + '%'; }

std::string RatioText(int part, int whole) {
    return whole == 0 ? std::string("-") : PercentText(static_cast<double>(part) / whole);
}

std::string FormatFigures(const Report& report) {
    std::string out = "判定\t回数\t上昇\t下落\t変わらず\n";
    const auto by_verdict = CountsByVerdict(report);
    for (std::size_t verdict = 0; verdict < by_verdict.size(); ++verdict) {
        const VerdictCounts& counts = by_verdict[verdict];
        out.append(forecast::kVerdicts[verdict].text);
        for (const int count : {counts.days, counts.rose, counts.fell, counts.unchanged}) {
            out += '\t' + std::to_string(count);
        }
        out += '\n';
    }
    out += "期間\t" + DateText(report.first_date) + '\t' + DateText(report.last_date) + '\n';
    out += SplitLines(report);
    if (report.rows_a_week_apart()) out += "行の間隔\t1週間以上\t予想は翌日ではなく次の行についてです\n";
    out += CountLine("的中", report.hits, report.called);
    const bool any = report.called > 0;
    const auto [low, high] = WilsonInterval(report.hits, report.called);
    out += "的中の幅\t" + (any ? PercentText(low) + '\t' + PercentText(high) : std::string("-\t-")) + '\n';
    out += CountLine("常に上げ", report.rose, report.called);
    out += CountLine("前日と同じ向き", report.moved_alike, report.moved);
    const double chance = BlindChance(report);
    out += "偶然\t" + (!any ? std::string("-") : chance < 0.001 ? std::string("0.1%未満") : PercentText(chance)) + '\n';
    out += "値動き\t" + MeanMoveText(report.move_after_no_change, report.move_days_no_change) + '\t' +
           MeanMoveText(report.move_after_other, report.move_days_other) + '\n';
    if (report.latest) out += "最新の予想\t" + DateText(report.last_date) + '\t' + std::string(report.latest->text()) + '\n';
    return out;
}

std::string FormatReport(const Report& report, const Chances& chances) {
    return FormatFigures(report) + "見立て\t" + std::string(ConclusionSentence(ConclusionOf(report, chances))) + '\n';
}

std::string FormatReport(const Report& report) { return FormatReport(report, ChancesAlone(report)); }

std::unique_ptr<ReportWriter> MakeTextReportWriter(ReportWriter::Out out) {
    return std::make_unique<TextReportWriter>(std::move(out));
}

std::string FormatReports(const std::vector<NamedReport>& reports) {
    std::string out;
    MakeTextReportWriter([&out](std::string_view piece) { out += piece; })->Write(reports);
    return out;
}

}  // namespace backtest
