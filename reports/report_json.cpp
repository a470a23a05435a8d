/*
 * Writes the backtest's reports as one JSON document, streamed through the ReportWriter hooks.
 * Take opens the document at the first report and emits each report as it comes. Finish closes the
 * reports array, adds the pooled report when there are several, and lists the faults gathered by
 * AddFault. One json object is refilled for every report, so SetReport and the json_values helpers
 * overwrite or erase each key rather than build a fresh document.
 */
#include "reports/report_json.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <nlohmann/json.hpp>

#include "counting/counting.h"
#include "counting/record.h"
#include "counting/statistics.h"
#include "forecast/forecast.h"
#include "price_files/dates.h"
#include "price_files/text_encoding.h"
#include "reports/json_values.h"

namespace backtest {
namespace {

using nlohmann::json;

void SetShare(json& out, int part, int whole) {
    out["hits"] = part;
    out["called"] = whole;
    SetFraction(out["ratio"], part, whole);
}

void SetMean(json& out, double sum, int days) {
    const std::optional<double> mean = MeanMove(sum, days);
    out = mean ? json(*mean) : json(nullptr);
}

// The report's keys in `out`, which holds those of an earlier report or none.
void SetReport(json& out, const Report& report, const Chances& chances) {
    // The verdicts array keeps its entries from the previous report. An entry's verdict text and
    // score are pushed only the first time, and its counts are overwritten on every call.
    json& verdicts = out["verdicts"];
    const auto by_verdict = CountsByVerdict(report);
    for (std::size_t i = 0; i < by_verdict.size(); ++i) {
        const forecast::Verdict& named = forecast::kVerdicts[i];
        if (verdicts.size() <= i) verdicts.push_back({{"verdict", named.text}, {"score", named.score}});
        json& verdict = verdicts[i];
        verdict["days"] = by_verdict[i].days;
        verdict["rose"] = by_verdict[i].rose;
        verdict["fell"] = by_verdict[i].fell;
        verdict["unchanged"] = by_verdict[i].unchanged;
    }
    const bool any = report.called > 0;
    const auto [low, high] = WilsonInterval(report.hits, report.called);
    out["first_date"] = DateText(report.first_date);
    SetWhatWasPutRight(out, report);
    out["last_date"] = DateText(report.last_date);
    out["hits"] = report.hits;
    out["called"] = report.called;
    SetFraction(out["hit_ratio"], report.hits, report.called);
    // The interval is written only when some day was called, else null.
    out["hit_interval"] = any ? json::array({low, high}) : json(nullptr);
    SetShare(out["always_up"], report.rose, report.called);
    SetShare(out["moved_like_today"], report.moved_alike, report.moved);
    SetChances(out, report, chances);
    SetMean(out["mean_move_after_no_change"], report.move_after_no_change, report.move_days_no_change);
    SetMean(out["mean_move_after_other"], report.move_after_other, report.move_days_other);
    if (report.latest) {
        out["latest"]["date"] = DateText(report.last_date);
        out["latest"]["verdict"] = report.latest->text();
    } else {
        // Erased so that a report without a latest verdict does not keep the previous report's.
        out.erase("latest");
    }
    out["conclusion"] = ConclusionKey(ConclusionOf(report, chances));
}

class JsonReportWriter final : public ReportWriter {
public:
    explicit JsonReportWriter(Out out) : ReportWriter(std::move(out)) {}

    void AddFault(const NamedFault& fault) override { faults_.push_back(fault); }

    void Finish() override {
        // With no reports Take never ran, so the document is opened here with an empty array;
        // otherwise this closes the array that Take opened.
        std::string out = report_count() == 0 ? "{\n  \"reports\": []" : "\n  ]";
        if (report_count() > 1) {
            json pooled;
            SetReport(pooled, pooled_, ChancesAlone(pooled_));
            pooled["chance_below_5_percent"] = {
                {"reports", count_.below}, {"of", count_.of}, {"expected", count_.expected()}};
            // substr(2) drops the indent of the first line, which follows the key on the same
            // line.
            out += ",\n  \"pooled\": " + Dumped(pooled, 1).substr(2);
        }
        json faults = json::array();
        for (const NamedFault& fault : faults_) {
            // A line of 0 or less is written as null, and SetFile may add "file_bytes" beside
            // "file".
            json entry = {{"code", Code(fault.code)},
                          {"line", fault.line > 0 ? json(fault.line) : json(nullptr)},
                          {"fault", messages::Say(messages::Language::kEnglish, fault.what)}};
            SetFile(entry, fault.file);
            faults.push_back(std::move(entry));
        }
        out_(out + ",\n  \"faults\": " + Dumped(faults, 1).substr(2) + "\n}\n");
    }

private:
    void Take(const NamedReport& named, const Chances& chances, std::size_t index) override {
        SetReport(report_, named.report, chances);
        SetFile(report_, named.file);
        report_["code"] = Code(named.code);
        report_["name"] = named.name.empty() ? json(nullptr) : json(named.name);
        // Index 0 opens the document and the reports array; each later report follows a comma.
        // Depth 2 indents each object inside the array.
        out_(std::string(index == 0 ? "{\n  \"reports\": [\n" : ",\n") + Dumped(report_, 2));
    }

    json report_;  // one report's document, filled again for each
    std::vector<NamedFault> faults_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonReportWriter(ReportWriter::Out out) {
    return std::make_unique<JsonReportWriter>(std::move(out));
}

std::string JsonReports(const std::vector<NamedReport>& reports, const std::vector<NamedFault>& faults) {
    std::string out;
    // Faults go in before Write, since Finish is what lists them.
    const auto writer = MakeJsonReportWriter([&out](std::string_view piece) { out += piece; });
    for (const NamedFault& fault : faults) writer->AddFault(fault);
    writer->Write(reports);
    return out;
}

}  // namespace backtest
