#include "backtest/stock_list.h"

#include "backtest/dates.h"
#include "backtest/record.h"
#include "backtest/report_text.h"
#include "backtest/shown_text.h"
#include "backtest/statistics.h"
#include "files/files.h"
#include "forecast/forecast.h"

namespace backtest {
namespace {

std::string ShareText(const Share& share) { return std::to_string(share.part) + '/' + std::to_string(share.whole); }

// "51.9%（44.6%～59.1%）", or "-" when nothing was called. The dash is
// U+FF5E, which code page 932 holds: its wave dash, U+301C, became "?" in a
// Japanese cmd's redirection.
std::string HitRatioText(const Record& record) {
    if (record.hits.whole == 0) return "-";
    std::string text = RatioText(record.hits.part, record.hits.whole);
    text += "（";
    text += PercentText(record.hit_interval.first);
    text += "～";
    text += PercentText(record.hit_interval.second);
    return text + "）";
}

// A file of one stock without a code or a name is known by its file's name,
// as a folder of exports names them: "トヨタ（7203）" for "…/トヨタ（7203）.csv".
std::string NameOf(const NamedReport& named) {
    if (named.code || !named.name.empty()) return Shown(named.name);
    std::string_view base = FileNameOf(named.file);
    base = base.substr(0, base.rfind('.'));
    return base == "-" ? "" : Shown(base);
}

// What the counts were put right for, said after the conclusion, so that a
// figure of the list is one its file's reader can recount.
std::string PutRight(const Report& report) {
    std::string said;
    if (report.split_count > 0) said += "株式分割" + std::to_string(report.split_count) + "回を補正";
    if (report.rows_a_week_apart()) said += std::string(said.empty() ? "" : "、") + "行は1週間以上おき";
    return said.empty() ? said : "（" + said + "）";
}

class TextListWriter final : public ReportWriter {
public:
    explicit TextListWriter(Out out) : ReportWriter(std::move(out)) {}

    void AddFault(const NamedFault&) override {}
    void Finish() override {
        if (report_count() == 0) out_(Header());
    }

private:
    static std::string Header() {
        std::string line;
        for (const std::string_view column : kListColumns) {
            if (!line.empty()) line += '\t';
            line += column;
        }
        return line + '\n';
    }

    void Take(const NamedReport& named) override {
        std::string line = report_count() == 0 ? Header() : "";
        for (const std::string& cell : ListCellsOf(named, named.file)) {
            line += cell;
            line += '\t';
        }
        line.back() = '\n';
        out_(line);
    }
};

}  // namespace

std::string_view ConclusionWords(Conclusion conclusion) {
    static constexpr std::string_view kWords[] = {
        "まだ言えない",
        "偶然より当たる",
        "偶然より外れる",
        "偶然と変わらない",
    };
    return kWords[static_cast<std::size_t>(conclusion)];
}

ListCells ListCellsOf(const NamedReport& named, std::string_view file) {
    const Report& report = named.report;
    const Record record = RecordOf(report);
    ListCells cells;
    auto cell = [&cells](ListColumn column) -> std::string& { return cells[static_cast<std::size_t>(column)]; };
    cell(ListColumn::kCode) = named.code ? Shown(*named.code) : "";
    cell(ListColumn::kName) = NameOf(named);
    cell(ListColumn::kLastDate) = DateText(report.last_date);
    cell(ListColumn::kClose) = forecast::FormatNumber(named.close);
    cell(ListColumn::kVerdict) = std::string(report.latest.value_or(""));
    cell(ListColumn::kVerdictDays) = std::to_string(record.after_verdict.days);
    cell(ListColumn::kVerdictHits) = record.verdict_hits ? ShareText(*record.verdict_hits) : "-";
    cell(ListColumn::kHitRatio) = HitRatioText(record);
    cell(ListColumn::kConclusion) = std::string(ConclusionWords(record.conclusion)) + PutRight(report);
    cell(ListColumn::kFile) = Shown(file, file.size());  // whole: a script opens it
    return cells;
}

std::unique_ptr<ReportWriter> MakeTextListWriter(ReportWriter::Out out) {
    return std::make_unique<TextListWriter>(std::move(out));
}

}  // namespace backtest
