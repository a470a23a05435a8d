#include "reports.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "forecast.h"

namespace backtest {
namespace {

using nlohmann::json;

json Fraction(int part, int whole) { return whole == 0 ? json(nullptr) : json(static_cast<double>(part) / whole); }

json Share(int part, int whole) { return {{"hits", part}, {"called", whole}, {"ratio", Fraction(part, whole)}}; }

json Mean(double sum, int days) { return days == 0 ? json(nullptr) : json(sum / days); }

json ReportJson(const Report& report) {
    json verdicts = json::array();
    for (int score = -2; score <= 2; ++score) {
        const VerdictCounts& counts = report.by_score[static_cast<std::size_t>(score + 2)];
        verdicts.push_back({{"verdict", forecast::VerdictFor(score)}, {"score", score}, {"days", counts.days},
                            {"rose", counts.rose}, {"fell", counts.fell}, {"unchanged", counts.unchanged}});
    }
    const bool any = report.called > 0;
    const auto [low, high] = WilsonInterval(report.hits, report.called);
    json out = {
        {"verdicts", verdicts},
        {"first_date", DateText(report.first_date)},
        {"last_date", DateText(report.last_date)},
        {"hits", report.hits},
        {"called", report.called},
        {"hit_ratio", Fraction(report.hits, report.called)},
        {"hit_interval", any ? json::array({low, high}) : json(nullptr)},
        {"always_up", Share(report.rose, report.called)},
        {"moved_like_today", Share(report.moved_alike, report.moved)},
        {"chance", any ? json(BlindChance(report)) : json(nullptr)},
        {"mean_move_after_no_change", Mean(report.move_after_no_change, report.move_days_no_change)},
        {"mean_move_after_other", Mean(report.move_after_other, report.move_days_other)},
    };
    if (report.latest) out["latest"] = {{"date", DateText(report.last_date)}, {"verdict", *report.latest}};
    return out;
}

json Code(const std::optional<std::string>& code) { return code ? json(*code) : json(nullptr); }

}  // namespace

Report PoolOf(const std::vector<NamedReport>& reports) {
    std::vector<Report> all;
    all.reserve(reports.size());
    for (const NamedReport& named : reports) all.push_back(named.report);
    return Pool(all);
}

ChanceCount CountChancesBelow5Percent(const std::vector<NamedReport>& reports) {
    ChanceCount count;
    for (const NamedReport& named : reports) {
        if (named.report.called == 0) continue;
        ++count.of;
        count.below += BlindChance(named.report) < 0.05;
    }
    return count;
}

std::string FormatReports(const std::vector<NamedReport>& reports) {
    if (reports.size() == 1 && !reports.front().code) {
        return FormatReport(reports.front().report);
    }
    std::string out;
    for (const NamedReport& named : reports) {
        out += "ファイル\t" + named.file + (named.code ? '\t' + *named.code : std::string()) + '\n';
        out += FormatReport(named.report);
    }
    if (reports.size() > 1) {
        out += "合計\n" + FormatReport(PoolOf(reports));
        const ChanceCount count = CountChancesBelow5Percent(reports);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.1f", count.expected());
        out += "偶然5%未満\t" + std::to_string(count.below) + '\t' + std::to_string(count.of) + '\t' + expected + '\n';
    }
    return out;
}

std::string JsonReports(const std::vector<NamedReport>& reports, const std::vector<NamedFault>& faults) {
    json document = {{"reports", json::array()}, {"faults", json::array()}};
    for (const NamedReport& named : reports) {
        json report = {{"file", named.file}, {"code", Code(named.code)}};
        report.update(ReportJson(named.report));
        document["reports"].push_back(report);
    }
    if (reports.size() > 1) {
        json pooled = ReportJson(PoolOf(reports));
        const ChanceCount count = CountChancesBelow5Percent(reports);
        pooled["chance_below_5_percent"] = {
            {"reports", count.below}, {"of", count.of}, {"expected", count.expected()}};
        document["pooled"] = pooled;
    }
    for (const NamedFault& fault : faults) {
        document["faults"].push_back({{"file", fault.file},
                                      {"code", Code(fault.code)},
                                      {"line", fault.line > 0 ? json(fault.line) : json(nullptr)},
                                      {"fault", fault.what}});
    }
    // A file name need not be UTF-8; it must not stop the document.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + '\n';
}

}  // namespace backtest
