/*
 * A single ReportWriter that switches on format_ between tab-separated text and one JSON document.
 * It also pools reports, counts those whose blind chance is below 5%, and writes a fault as one
 * line of text. In text, the first report is held in first_, because a lone report without code or
 * name is written bare. A second report releases it, and Finish writes what is still held and,
 * from two reports on, the pooled lines. In JSON, the one json object in Document is refilled for
 * every report, and Finish closes the document with the pooled figures and the faults AddFault
 * kept.
 */
#include "reports.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "forecast.h"
#include "shown_text.h"

namespace backtest {
namespace {

using nlohmann::json;

// The values below are set in place: a writer fills one document for every
// report of a market, and a value that is already there costs no allocation.
void SetFraction(json& out, int part, int whole) {
    // Null instead of a division by zero: 3 of 4 gives 0.75, and 0 of 0 gives null.
    out = whole == 0 ? json(nullptr) : json(static_cast<double>(part) / whole);
}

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
void SetReport(json& out, const Report& report) {
    json& verdicts = out["verdicts"];
    // Scores -2 to 2 map to by_score indices 0 to 4; score -1 lands at index 1.
    for (int score = -2; score <= 2; ++score) {
        const auto i = static_cast<std::size_t>(score + 2);
        const VerdictCounts& counts = report.by_score[i];
        // Entries are created only on the first report; later reports overwrite just the counts.
        if (verdicts.size() <= i) verdicts.push_back({{"verdict", forecast::VerdictFor(score)}, {"score", score}});
        json& verdict = verdicts[i];
        verdict["days"] = counts.days;
        verdict["rose"] = counts.rose;
        verdict["fell"] = counts.fell;
        verdict["unchanged"] = counts.unchanged;
    }
    const bool any = report.called > 0;
    const auto [low, high] = WilsonInterval(report.hits, report.called);
    out["first_date"] = DateText(report.first_date);
    out["last_date"] = DateText(report.last_date);
    out["hits"] = report.hits;
    out["called"] = report.called;
    SetFraction(out["hit_ratio"], report.hits, report.called);
    out["hit_interval"] = any ? json::array({low, high}) : json(nullptr);
    SetShare(out["always_up"], report.rose, report.called);
    SetShare(out["moved_like_today"], report.moved_alike, report.moved);
    out["chance"] = any ? json(BlindChance(report)) : json(nullptr);
    SetMean(out["mean_move_after_no_change"], report.move_after_no_change, report.move_days_no_change);
    SetMean(out["mean_move_after_other"], report.move_after_other, report.move_days_other);
    if (report.latest) {
        out["latest"]["date"] = DateText(report.last_date);
        out["latest"]["verdict"] = *report.latest;
    } else {
        out.erase("latest");
    }
    out["conclusion"] = ConclusionKey(ConclusionOf(report));
}

json Code(const std::optional<std::string>& code) { return code ? json(*code) : json(nullptr); }

// A value as nlohmann's dump(2) writes it `depth` levels down; a file name
// need not be UTF-8, and must not stop the document.
std::string Dumped(const json& value, int depth) {
    const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.append(indent).append(text, at, end + 1 - at);
        at = end + 1;
    }
    return out;
}

std::string ReportLines(const NamedReport& named) {
    std::string out = "ファイル\t" + ShownTail(named.file);
    // The code column is written, empty if there is no code, whenever there is a name, so the name
    // keeps its column: a name alone gives two tabs before it.
    if (named.code || !named.name.empty()) out += '\t' + (named.code ? Shown(*named.code) : std::string());
    if (!named.name.empty()) out += '\t' + Shown(named.name);
    return out + '\n' + FormatReport(named.report);
}

std::string Expected(const ChanceCount& count) {
    char expected[32];
    // Formats the expected count with one decimal place.
    std::snprintf(expected, sizeof expected, "%.1f", count.expected());
    return expected;
}

// The pooled report, how many passed 5 % against how many luck alone
// passes, and what it all comes to.
std::string PooledLines(const Report& pooled, const ChanceCount& count) {
    std::string out = "合計\n" + FormatFigures(pooled);
    out += "偶然5%未満\t" + std::to_string(count.below) + '\t' + std::to_string(count.of) + '\t' + Expected(count) + '\n';
    out += "見立て\t" + std::string(ConclusionSentence(ConclusionOf(pooled)));
    // The note on luck is added only when more than one stock was tried.
    if (count.of > 1) {
        out += "。" + std::to_string(count.of) + "銘柄を試したので、偶然だけでも" + Expected(count) +
               "銘柄ほどは偶然5%未満になります";
    }
    return out + '\n';
}

}  // namespace

void ChanceCount::Add(const Report& report) {
    // Reports with nothing called add to neither count, so `of` counts only reports with a chance
    // to compute.
    if (report.called == 0) return;
    ++of;
    // The comparison adds 1 when the chance is under 0.05, and 0 otherwise.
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

struct ReportWriter::Document {
    json report;
};

ReportWriter::ReportWriter(Format format, Out out)
    : format_(format), out_(std::move(out)), document_(std::make_unique<Document>()) {}

ReportWriter::~ReportWriter() = default;

void ReportWriter::Add(const NamedReport& named) {
    AddToPool(pooled_, named.report);
    count_.Add(named.report);
    // The first text report is held rather than written, because whether it needs its file line is
    // known only when a second report comes or Finish runs.
    if (format_ == Format::kText && reports_ == 0) {
        first_ = named;  // alone, it is written bare
    } else {
        // std::exchange empties first_ as it yields the held report, so that report is written
        // once, ahead of the second.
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
    json& report = document_->report;
    SetReport(report, named.report);
    report["file"] = named.file;
    report["code"] = Code(named.code);
    report["name"] = named.name.empty() ? json(nullptr) : json(named.name);
    // The first report opens the document and its array; each later one is preceded by a comma.
    out_(std::string(reports_ == 0 ? "{\n  \"reports\": [\n" : ",\n") + Dumped(report, 2));
}

void ReportWriter::AddFault(const NamedFault& fault) {
    // Text output ignores faults; only JSON keeps them, for Finish to write.
    if (format_ == Format::kJson) faults_.push_back(fault);
}

void ReportWriter::Finish() {
    if (format_ == Format::kText) {
        // A lone report goes without its file line only when it has neither code nor name.
        if (first_) out_(first_->code || !first_->name.empty() ? ReportLines(*first_) : FormatReport(first_->report));
        if (reports_ > 1) out_(PooledLines(pooled_, count_));
        return;
    }
    // With no reports, the array was never opened, so it is opened and closed here.
    std::string out = reports_ == 0 ? "{\n  \"reports\": []" : "\n  ]";
    if (reports_ > 1) {
        json pooled;
        SetReport(pooled, pooled_);
        pooled["chance_below_5_percent"] = {{"reports", count_.below}, {"of", count_.of}, {"expected", count_.expected()}};
        // substr(2) drops the first line's indent, since that line follows the key.
        out += ",\n  \"pooled\": " + Dumped(pooled, 1).substr(2);
    }
    json faults = json::array();
    for (const NamedFault& fault : faults_) {
        faults.push_back({{"file", fault.file},
                          {"code", Code(fault.code)},
                          {"line", fault.line > 0 ? json(fault.line) : json(nullptr)},
                          {"fault", messages::Say(messages::Language::kEnglish, fault.what)}});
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

std::string FaultText(const NamedFault& fault, messages::Language language) {
    // The file name "-" stands for standard input and is shown in the chosen language.
    std::string line = fault.file == "-" ? messages::Say(language, messages::Msg("standard input")) : ShownTail(fault.file);
    // ":line" is added only for a positive line number, as in "prices.csv:12: ".
    if (fault.line > 0) line.append(":").append(std::to_string(fault.line));
    line += ": ";
    if (fault.code) line.append(messages::Say(language, messages::Msg("code {1}", Shown(*fault.code)))).append(": ");
    return line.append(messages::Say(language, fault.what));
}

}  // namespace backtest
