#include "reports.h"

#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "forecast.h"
#include "shown_text.h"

namespace backtest {
namespace {

using nlohmann::json;

json Fraction(int part, int whole) { return whole == 0 ? json(nullptr) : json(static_cast<double>(part) / whole); }

json Share(int part, int whole) { return {{"hits", part}, {"called", whole}, {"ratio", Fraction(part, whole)}}; }

json Mean(double sum, int days) {
    const std::optional<double> mean = MeanMove(sum, days);
    return mean ? json(*mean) : json(nullptr);
}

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

// A value as nlohmann's dump(2) writes it `depth` levels down; a file name
// need not be UTF-8, and must not stop the document.
std::string Dumped(const json& value, int depth) {
    std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    std::string out = indent;
    for (const char c : text) {
        out += c;
        if (c == '\n') out += indent;
    }
    return out;
}

std::string ReportLines(const NamedReport& named) {
    std::string out = "ファイル\t" + ShownTail(named.file) + (named.code ? '\t' + Shown(*named.code) : std::string()) + '\n';
    return out + FormatReport(named.report);
}

std::string ChanceLine(const ChanceCount& count) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.1f", count.expected());
    return "偶然5%未満\t" + std::to_string(count.below) + '\t' + std::to_string(count.of) + '\t' + expected + '\n';
}

}  // namespace

void ChanceCount::Add(const Report& report) {
    if (report.called == 0) return;
    ++of;
    below += BlindChance(report) < 0.05;
}

Report PoolOf(const std::vector<NamedReport>& reports) {
    Report pooled;
    for (const NamedReport& named : reports) AddToPool(pooled, named.report);
    return pooled;
}

ChanceCount CountChancesBelow5Percent(const std::vector<NamedReport>& reports) {
    ChanceCount count;
    for (const NamedReport& named : reports) count.Add(named.report);
    return count;
}

ReportWriter::ReportWriter(Format format, Out out) : format_(format), out_(std::move(out)) {}

void ReportWriter::Add(const NamedReport& named) {
    AddToPool(pooled_, named.report);
    count_.Add(named.report);
    if (format_ == Format::kText && reports_ == 0) {
        first_ = named;  // alone, it is written bare
    } else {
        if (first_) Write(*std::exchange(first_, std::nullopt));
        Write(named);
    }
    ++reports_;
}

void ReportWriter::Write(const NamedReport& named) {
    if (format_ == Format::kText) {
        out_(ReportLines(named));
        return;
    }
    json report = {{"file", named.file}, {"code", Code(named.code)}};
    report.update(ReportJson(named.report));
    out_(std::string(reports_ == 0 ? "{\n  \"reports\": [\n" : ",\n") + Dumped(report, 2));
}

void ReportWriter::AddFault(const NamedFault& fault) {
    if (format_ == Format::kJson) faults_.push_back(fault);
}

void ReportWriter::Finish() {
    if (format_ == Format::kText) {
        if (first_) out_(first_->code ? ReportLines(*first_) : FormatReport(first_->report));
        if (reports_ > 1) out_("合計\n" + FormatReport(pooled_) + ChanceLine(count_));
        return;
    }
    std::string out = reports_ == 0 ? "{\n  \"reports\": []" : "\n  ]";
    if (reports_ > 1) {
        json pooled = ReportJson(pooled_);
        pooled["chance_below_5_percent"] = {{"reports", count_.below}, {"of", count_.of}, {"expected", count_.expected()}};
        out += ",\n  \"pooled\": " + Dumped(pooled, 1).substr(2);
    }
    json faults = json::array();
    for (const NamedFault& fault : faults_) {
        faults.push_back({{"file", fault.file},
                          {"code", Code(fault.code)},
                          {"line", fault.line > 0 ? json(fault.line) : json(nullptr)},
                          {"fault", fault.what}});
    }
    out_(out + ",\n  \"faults\": " + Dumped(faults, 1).substr(2) + "\n}\n");
}

std::string FormatReports(const std::vector<NamedReport>& reports) {
    std::string out;
    ReportWriter writer(ReportWriter::Format::kText, [&out](std::string_view piece) { out += piece; });
    for (const NamedReport& named : reports) writer.Add(named);
    writer.Finish();
    return out;
}

std::string JsonReports(const std::vector<NamedReport>& reports, const std::vector<NamedFault>& faults) {
    std::string out;
    ReportWriter writer(ReportWriter::Format::kJson, [&out](std::string_view piece) { out += piece; });
    for (const NamedReport& named : reports) writer.Add(named);
    for (const NamedFault& fault : faults) writer.AddFault(fault);
    writer.Finish();
    return out;
}

}  // namespace backtest
