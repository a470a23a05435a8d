/*
 * Writes backtest reports as JSON, piece by piece through the Out callback: either one document
 * with "reports", "pooled" and "faults", or a flat array with one object per stock. Each writer
 * keeps a single json object and overwrites its keys for every report. It erases the keys that do
 * not apply, so a stock never shows what the previous one had. Take treats a report_count() of
 * zero as the first report and writes the opening brackets; later reports get a separating comma.
 * Finish closes what Take opened and appends what was gathered.
 */
#include "backtest/report_json.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <nlohmann/json.hpp>

#include "backtest/counting.h"
#include "backtest/dates.h"
#include "backtest/record.h"
#include "backtest/statistics.h"
#include "backtest/text_encoding.h"
#include "forecast/forecast.h"

namespace backtest {
namespace {

using nlohmann::json;

// The values below are set in place: a writer fills one document for every
// report of a market, and a value that is already there costs no allocation.
void SetFraction(json& out, int part, int whole) {
    // Null instead of a division by zero: 3 of 4 gives 0.75, and 0 of 0 gives null.
    out = whole == 0 ? json(nullptr) : json(static_cast<double>(part) / whole);
}

// The keys stay "hits" and "called" even where the part counts something else, such as days that
// rose for always_up.
void SetShare(json& out, int part, int whole) {
    out["hits"] = part;
    out["called"] = whole;
    SetFraction(out["ratio"], part, whole);
}

void SetMean(json& out, double sum, int days) {
    // MeanMove decides when there is no mean, and its nullopt is written as null.
    const std::optional<double> mean = MeanMove(sum, days);
    out = mean ? json(*mean) : json(nullptr);
}

// Only where they apply: rows a week or more apart, and the splits the
// counts were put right for.
void SetWhatWasPutRight(json& out, const Report& report) {
    // The else branches erase the keys because `out` may still hold them from an earlier report.
    if (report.rows_a_week_apart()) {
        out["rows_a_week_apart"] = {{"gaps", report.wide_gaps}, {"of", report.gaps}};
    } else {
        out.erase("rows_a_week_apart");
    }
    if (report.split_count > 0) {
        // Assigning a fresh array drops the entries of the previous report instead of appending to
        // them.
        json& splits = out["splits"] = json::array();
        // Lists no more entries than `splits` holds: split_count 7 with 3 stored gives 3 entries,
        // while "split_count" still says 7.
        const auto listed = std::min<std::size_t>(static_cast<std::size_t>(report.split_count), report.splits.size());
        for (std::size_t i = 0; i < listed; ++i) {
            splits.push_back({{"date", DateText(report.splits[i].date)}, {"ratio", SplitRatio(report.splits[i])}});
        }
        out["split_count"] = report.split_count;
    } else {
        out.erase("splits");
        out.erase("split_count");
    }
}

// The report's keys in `out`, which holds those of an earlier report or none.
void SetReport(json& out, const Report& report) {
    json& verdicts = out["verdicts"];
    const auto by_verdict = CountsByVerdict(report);
    for (std::size_t i = 0; i < by_verdict.size(); ++i) {
        const forecast::Verdict& named = forecast::kVerdicts[i];
        // Entries are created only on the first report and take their text and score from
        // kVerdicts at the same index. Later reports overwrite just the four counts.
        if (verdicts.size() <= i) verdicts.push_back({{"verdict", named.text}, {"score", named.score}});
        json& verdict = verdicts[i];
        verdict["days"] = by_verdict[i].days;
        verdict["rose"] = by_verdict[i].rose;
        verdict["fell"] = by_verdict[i].fell;
        verdict["unchanged"] = by_verdict[i].unchanged;
    }
    const bool any = report.called > 0;
    // Computed even when nothing was called; the pair is written only when `any` holds.
    const auto [low, high] = WilsonInterval(report.hits, report.called);
    out["first_date"] = DateText(report.first_date);
    SetWhatWasPutRight(out, report);
    out["last_date"] = DateText(report.last_date);
    out["hits"] = report.hits;
    out["called"] = report.called;
    SetFraction(out["hit_ratio"], report.hits, report.called);
    out["hit_interval"] = any ? json::array({low, high}) : json(nullptr);
    SetShare(out["always_up"], report.rose, report.called);
    SetShare(out["moved_like_today"], report.moved_alike, report.moved);
    // BlindChance is asked only when at least one day was called.
    out["chance"] = any ? json(BlindChance(report)) : json(nullptr);
    SetMean(out["mean_move_after_no_change"], report.move_after_no_change, report.move_days_no_change);
    SetMean(out["mean_move_after_other"], report.move_after_other, report.move_days_other);
    if (report.latest) {
        out["latest"]["date"] = DateText(report.last_date);
        out["latest"]["verdict"] = *report.latest;
    } else {
        // Erased so that a report without a latest verdict does not keep the previous report's.
        out.erase("latest");
    }
    out["conclusion"] = ConclusionKey(ConclusionOf(report));
}

// A missing code becomes null rather than an absent key, so every entry has "code".
json Code(const std::optional<std::string>& code) { return code ? json(*code) : json(nullptr); }

// A file's name, and where it is not UTF-8 (JSON's text would have U+FFFD
// in place of its odd bytes) its bytes exactly, in hex, so that a script can
// open the file it names.
void SetFile(json& out, const std::string& file) {
    out["file"] = file;
    // A UTF-8 name needs no bytes; the erase drops any left by an earlier non-UTF-8 file.
    if (IsUtf8(file)) {
        out.erase("file_bytes");
        return;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : file) {
        const auto byte = static_cast<unsigned char>(c);
        // Two lowercase hex digits per byte, high nibble first: byte 0xE9 gives "e9".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    out["file_bytes"] = hex;
}

// A value as nlohmann's dump(2) writes it `depth` levels down; a file name
// need not be UTF-8, and must not stop the document.
std::string Dumped(const json& value, int depth) {
    // error_handler_t::replace writes U+FFFD for invalid UTF-8 instead of throwing.
    const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // Every line gets the indent, including a last line with no newline. For that line end+1-at
    // runs one past the text, and append copies only up to its end.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.append(indent).append(text, at, end + 1 - at);
        at = end + 1;
    }
    return out;
}

class JsonReportWriter final : public ReportWriter {
public:
    explicit JsonReportWriter(Out out) : ReportWriter(std::move(out)) {}

    void AddFault(const NamedFault& fault) override { faults_.push_back(fault); }

    void Finish() override {
        // With no reports, Take never opened the array, so it is opened and closed here. Otherwise
        // this closes the array Take left open.
        std::string out = report_count() == 0 ? "{\n  \"reports\": []" : "\n  ]";
        // Pooled figures appear only from two reports on; pooled_ and count_ are what Add gathered
        // from every report.
        if (report_count() > 1) {
            json pooled;
            SetReport(pooled, pooled_);
            pooled["chance_below_5_percent"] = {
                {"reports", count_.below}, {"of", count_.of}, {"expected", count_.expected()}};
            // substr(2) drops the indent of the first line, which follows its key on the same
            // line.
            out += ",\n  \"pooled\": " + Dumped(pooled, 1).substr(2);
        }
        json faults = json::array();
        for (const NamedFault& fault : faults_) {
            // A line number of zero or less is written as null.
            json entry = {{"code", Code(fault.code)},
                          {"line", fault.line > 0 ? json(fault.line) : json(nullptr)},
                          {"fault", messages::Say(messages::Language::kEnglish, fault.what)}};
            SetFile(entry, fault.file);
            faults.push_back(std::move(entry));
        }
        out_(out + ",\n  \"faults\": " + Dumped(faults, 1).substr(2) + "\n}\n");
    }

private:
    void Take(const NamedReport& named) override {
        SetReport(report_, named.report);
        SetFile(report_, named.file);
        report_["code"] = Code(named.code);
        // An empty name is written as null, like a missing code.
        report_["name"] = named.name.empty() ? json(nullptr) : json(named.name);
        // Depth 2 places the object inside the "reports" array inside the top-level object.
        out_(std::string(report_count() == 0 ? "{\n  \"reports\": [\n" : ",\n") + Dumped(report_, 2));
    }

    json report_;  // one report's document, filled again for each
    std::vector<NamedFault> faults_;
};

// "[" at the first stock, "]" at the end, one object a stock between.
class JsonListWriter final : public ReportWriter {
public:
    explicit JsonListWriter(Out out) : ReportWriter(std::move(out)) {}

    // The list has no place for faults; any given here are dropped.
    void AddFault(const NamedFault&) override {}
    // No stocks gives an empty array; otherwise this closes the array Take opened.
    void Finish() override { out_(report_count() == 0 ? "[]\n" : "\n]\n"); }

private:
    void Take(const NamedReport& named) override {
        const Report& report = named.report;
        const Record record = RecordOf(report);
        stock_["code"] = Code(named.code);
        stock_["name"] = named.name.empty() ? json(nullptr) : json(named.name);
        SetFile(stock_, named.file);
        stock_["last_date"] = DateText(report.last_date);
        stock_["close"] = named.close;
        stock_["verdict"] = report.latest ? json(*report.latest) : json(nullptr);
        stock_["verdict_days"] = record.after_verdict.days;
        // RecordOf leaves verdict_hits empty after a no-change verdict or a latest text not in
        // kVerdicts. In that case both this key and verdict_called are null.
        stock_["verdict_hits"] = record.verdict_hits ? json(record.verdict_hits->part) : json(nullptr);
        stock_["verdict_called"] = record.verdict_hits ? json(record.verdict_hits->whole) : json(nullptr);
        stock_["hits"] = report.hits;
        stock_["called"] = report.called;
        SetFraction(stock_["hit_ratio"], report.hits, report.called);
        stock_["hit_interval"] = report.called > 0
                                     ? json::array({record.hit_interval.first, record.hit_interval.second})
                                     : json(nullptr);
        stock_["conclusion"] = ConclusionKey(record.conclusion);
        // Writes or erases splits, split_count and rows_a_week_apart for this stock alone.
        SetWhatWasPutRight(stock_, report);
        // Depth 1: each object sits one level inside the top-level array.
        out_(std::string(report_count() == 0 ? "[\n" : ",\n") + Dumped(stock_, 1));
    }

    json stock_;  // one stock's object, filled again for each
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonListWriter(ReportWriter::Out out) {
    return std::make_unique<JsonListWriter>(std::move(out));
}

std::unique_ptr<ReportWriter> MakeJsonReportWriter(ReportWriter::Out out) {
    return std::make_unique<JsonReportWriter>(std::move(out));
}

std::string JsonReports(const std::vector<NamedReport>& reports, const std::vector<NamedFault>& faults) {
    std::string out;
    // The callback appends every piece to `out`, so the string holds the whole document once
    // Finish has written its end.
    const auto writer = MakeJsonReportWriter([&out](std::string_view piece) { out += piece; });
    for (const NamedReport& named : reports) writer->Add(named);
    for (const NamedFault& fault : faults) writer->AddFault(fault);
    writer->Finish();
    return out;
}

}  // namespace backtest
