#include "reports/stock_list.h"

#include <nlohmann/json.hpp>

#include "counting/statistics.h"
#include "files/files.h"
#include "forecast/forecast.h"
#include "price_files/dates.h"
#include "price_files/shown_text.h"
#include "reports/json_values.h"
#include "reports/report_text.h"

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
// The JSON's name is the same, unescaped.
std::string_view NameOf(const NamedReport& named) {
    if (named.code || !named.name.empty()) return named.name;
    std::string_view base = FileNameOf(named.file);
    base = base.substr(0, base.rfind('.'));
    return base == "-" ? "" : base;
}

// The splits by the latest one's date: "2024-03-05", "3回（最後2024-03-05）",
// "2024-03-05（未確認）" where the weeks after it are yet to come.
std::string SplitsSaid(const Report& report) {
    const Split& latest = report.splits[std::min<std::size_t>(static_cast<std::size_t>(report.split_count), report.splits.size()) - 1];
    std::string said = DateText(latest.date) + (latest.confirmed ? "" : "（未確認）");
    return report.split_count == 1 ? said : std::to_string(report.split_count) + "回（最後" + said + "）";
}

// What the counts were put right for, said after the conclusion, so that a
// figure of the list is one its file's reader can recount.
std::string PutRight(const Report& report) {
    std::string said;
    if (report.split_count > 0) said += "株式分割" + SplitsSaid(report) + "を補正";
    if (report.rows_a_week_apart()) said += std::string(said.empty() ? "" : "、") + "行は1週間以上おき";
    return said.empty() ? said : "（" + said + "）";
}

using nlohmann::json;
using Stock = ListedStock;

ListKey ByText(const Stock&, const std::string& cell) { return {.missing = cell.empty(), .by_text = true}; }
ListKey ByFigure(double figure) { return {.figure = figure}; }
constexpr ListKey kNoFigure{.missing = true};

// Each column's cell, sort key and JSON, in the table's order.

std::string CodeCell(const Stock& s) { return s.named.code ? Shown(*s.named.code) : ""; }
void CodeJson(json& out, const Stock& s) { out["code"] = Code(s.named.code); }

std::string NameCell(const Stock& s) { return Shown(NameOf(s.named)); }
void NameJson(json& out, const Stock& s) {
    const std::string_view name = NameOf(s.named);
    out["name"] = name.empty() ? json(nullptr) : json(name);
}

std::string LastDateCell(const Stock& s) { return DateText(s.named.report.last_date); }
ListKey LastDateKey(const Stock& s, const std::string&) { return ByFigure(s.named.report.last_date); }
void LastDateJson(json& out, const Stock& s) { out["last_date"] = DateText(s.named.report.last_date); }

std::string CloseCell(const Stock& s) { return forecast::FormatNumber(s.named.close); }
ListKey CloseKey(const Stock& s, const std::string&) { return ByFigure(s.named.close); }
void CloseJson(json& out, const Stock& s) { out["close"] = s.named.close; }

std::string VerdictCell(const Stock& s) {
    const std::optional<LatestForecast>& latest = s.named.report.latest;
    return latest ? std::string(latest->text()) : "";
}
// From the most rising verdict to the most falling; a number too large to
// forecast from gives no verdict, and sorts last, as its text.
ListKey VerdictKey(const Stock& s, const std::string&) {
    if (s.record.verdict.empty()) return {.missing = true, .by_text = true};
    return ByFigure(-s.record.verdict_score);
}
void VerdictJson(json& out, const Stock& s) {
    const std::optional<LatestForecast>& latest = s.named.report.latest;
    out["verdict"] = latest ? json(latest->text()) : json(nullptr);
}

std::string VerdictDaysCell(const Stock& s) { return std::to_string(s.record.after_verdict.days); }
ListKey VerdictDaysKey(const Stock& s, const std::string&) { return ByFigure(s.record.after_verdict.days); }
void VerdictDaysJson(json& out, const Stock& s) { out["verdict_days"] = s.record.after_verdict.days; }

std::string VerdictHitsCell(const Stock& s) { return s.record.verdict_hits ? ShareText(*s.record.verdict_hits) : "-"; }
ListKey VerdictHitsKey(const Stock& s, const std::string&) {
    const std::optional<Share>& hits = s.record.verdict_hits;
    if (!hits || hits->whole == 0) return kNoFigure;
    return ByFigure(WilsonInterval(hits->part, hits->whole).first);
}
void VerdictHitsJson(json& out, const Stock& s) {
    const std::optional<Share>& hits = s.record.verdict_hits;
    out["verdict_hits"] = hits ? json(hits->part) : json(nullptr);
    out["verdict_called"] = hits ? json(hits->whole) : json(nullptr);
}

std::string HitRatioCell(const Stock& s) { return HitRatioText(s.record); }
ListKey HitRatioKey(const Stock& s, const std::string&) {
    const Report& report = s.named.report;
    if (report.called == 0) return kNoFigure;
    return ByFigure(s.record.hit_interval.first);
}
void HitRatioJson(json& out, const Stock& s) {
    const Report& report = s.named.report;
    out["hits"] = report.hits;
    out["called"] = report.called;
    SetFraction(out["hit_ratio"], report.hits, report.called);
    out["hit_interval"] = report.called > 0 ? json::array({s.record.hit_interval.first, s.record.hit_interval.second})
                                            : json(nullptr);
}

// Not yet judged while other stocks are still to be read.
std::string ConclusionCell(const Stock& s) {
    if (!s.judged) return std::string(kNotYetJudged);
    return std::string(ConclusionWords(s.record.conclusion)) + PutRight(s.named.report);
}
void ConclusionJson(json& out, const Stock& s) {
    out["conclusion"] = ConclusionKey(s.record.conclusion);
    SetChances(out, s.named.report, s.chances);
    SetWhatWasPutRight(out, s.named.report);
}

std::string FileCell(const Stock& s) { return Shown(s.file, s.file.size()); }  // whole: a script opens it
void FileJson(json& out, const Stock& s) { SetFile(out, s.named.file); }

constexpr std::array<ListColumnEntry, kListColumnCount> kColumnTable = {{
    {ListColumn::kCode, "コード", "code", "", 60, false, CodeCell, ByText, CodeJson, "ファイルのコードの列にある銘柄コードです"},
    {ListColumn::kName, "銘柄名", "name", "", 140, false, NameCell, ByText, NameJson,
     "銘柄名の列の名前です。コードも銘柄名もないファイルでは、ファイルの名前です"},
    {ListColumn::kLastDate, "最新の日", "last_date", "", 90, false, LastDateCell, LastDateKey, LastDateJson,
     "ファイルの最後の営業日です。明日の予想はこの日の翌日についてです"},
    {ListColumn::kClose, "終値", "close", "", 80, true, CloseCell, CloseKey, CloseJson,
     "最新の日の終値です（株式分割があれば分割後の尺度で）"},
    {ListColumn::kVerdict, "明日の予想", "verdict", "", 220, false, VerdictCell, VerdictKey, VerdictJson,
     "最後の3営業日から出した、この予想です。並べ替えは上げから下げの順です"},
    {ListColumn::kVerdictDays, "この予想の回数", "verdict_days", "", 100, true, VerdictDaysCell, VerdictDaysKey,
     VerdictDaysJson, "明日の予想と同じ予想が、このファイルのそれまでの日に出た回数です"},
    {ListColumn::kVerdictHits, "この予想の的中", "verdict_hits verdict_called", "", 100, true, VerdictHitsCell,
     VerdictHitsKey, VerdictHitsJson,
     "明日の予想と同じ予想が出たあと、翌日にその向きへ動いた回数です。並べ替えは的中率の95%の幅の下の端によります"},
    {ListColumn::kHitRatio, "的中率", "hits called hit_ratio hit_interval", "", 150, true, HitRatioCell, HitRatioKey,
     HitRatioJson, "上げ下げを言ったすべての予想の的中率と、その95%の幅です。並べ替えは95%の幅の下の端によります"},
    {ListColumn::kConclusion, "見立て", "conclusion chance chance_adjusted chance_below chance_below_adjusted",
     "rows_a_week_apart splits split_count", 130, false, ConclusionCell, ByText, ConclusionJson,
     "偶然と比べた結果です。一覧の銘柄の数を勘定に入れているので、数が多くても運だけでは出にくくなっています"},
    {ListColumn::kFile, "ファイル", "file", "file_bytes", 220, false, FileCell, ByText, FileJson,
     "この銘柄を読んだファイルです"},
}};

// A column added to the enum and not to the table, or out of its order,
// without its tool tip, cell, key or JSON, or a figure column sorted as
// text, does not build.
constexpr bool EveryColumnInItsPlace() {
    for (std::size_t i = 0; i < kColumnTable.size(); ++i) {
        const ListColumnEntry& entry = kColumnTable[i];
        if (entry.column != static_cast<ListColumn>(i) || entry.name.empty() || entry.json_keys.empty() ||
            entry.tip.empty() || entry.least_width <= 0 || entry.cell == nullptr || entry.key == nullptr ||
            entry.json == nullptr ||
            (entry.figure && entry.key == ByText)) {
            return false;
        }
    }
    return true;
}
static_assert(EveryColumnInItsPlace());

}  // namespace

const std::array<ListColumnEntry, kListColumnCount> kListColumns = kColumnTable;

ListedStock::ListedStock(const NamedReport& stock, std::string_view shown_file,
                         const std::optional<Chances>& judged_chances)
    : named(stock),
      file(shown_file),
      judged(judged_chances.has_value()),
      chances(judged_chances.value_or(ChancesAlone(stock.report))),
      record(RecordOf(stock.report, chances)) {}

ListCells ListCellsOf(const NamedReport& named, std::string_view file, const std::optional<Chances>& chances) {
    const ListedStock stock(named, file, chances);
    ListCells cells;
    for (std::size_t i = 0; i < kListColumnCount; ++i) cells[i] = kListColumns[i].cell(stock);
    return cells;
}

ListKeys ListKeysOf(const NamedReport& named, const ListCells& cells, const std::optional<Chances>& chances) {
    const ListedStock stock(named, {}, chances);
    ListKeys keys;
    for (std::size_t i = 0; i < kListColumnCount; ++i) keys[i] = kListColumns[i].key(stock, cells[i]);
    return keys;
}

ListKeys FaultKeys() {
    ListKeys keys;
    for (std::size_t i = 0; i < kListColumnCount; ++i) {
        keys[i] = {.missing = true, .by_text = static_cast<ListColumn>(i) != ListColumn::kVerdict};
    }
    return keys;
}

std::partial_ordering CompareListRows(const ListCells& a_cells, const ListKeys& a_keys, const ListCells& b_cells,
                                      const ListKeys& b_keys, ListColumn column) {
    const auto i = static_cast<std::size_t>(column);
    const ListKey& a = a_keys[i];
    const ListKey& b = b_keys[i];
    if (a.missing != b.missing) return a.missing <=> b.missing;
    if (a.figure != b.figure) return a.figure <=> b.figure;
    const std::string_view a_text = a.by_text ? std::string_view(a_cells[i]) : std::string_view();
    const std::string_view b_text = b.by_text ? std::string_view(b_cells[i]) : std::string_view();
    return a_text <=> b_text;
}

// A control character is shown as an escape (\n), so where a name may hold
// a backslash (not on Windows, where it parts folders) that is doubled.
std::string ListFileCell(std::string_view path) {
#ifdef _WIN32
    return Shown(path, path.size());
#else
    std::string escaped;
    for (const char c : path) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return Shown(escaped, escaped.size());
#endif
}

std::string ListHeaderLine() {
    std::string line;
    for (const ListColumnEntry& column : kListColumns) {
        if (!line.empty()) line += '\t';
        line += column.name;
    }
    return line;
}

std::string ListLine(const ListCells& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += '\t';  // an empty first cell still has its place
        line += cells[i];
    }
    return line;
}

namespace {

class TextListWriter final : public ReportWriter {
public:
    explicit TextListWriter(Out out) : ReportWriter(std::move(out)) {}

    void AddFault(const NamedFault&) override {}
    void Finish() override {
        if (report_count() == 0) out_(ListHeaderLine() + '\n');
    }

private:
    void Take(const NamedReport& named, const Chances& chances, std::size_t index) override {
        std::string line = index == 0 ? ListHeaderLine() + '\n' : "";
        out_(line + ListLine(ListCellsOf(named, ListFileCell(named.file), chances)) + '\n');
    }
};

// "[" at the first stock, "]" at the end, one object a stock between.
class JsonListWriter final : public ReportWriter {
public:
    explicit JsonListWriter(Out out) : ReportWriter(std::move(out)) {}

    void AddFault(const NamedFault&) override {}
    void Finish() override { out_(report_count() == 0 ? "[]\n" : "\n]\n"); }

private:
    void Take(const NamedReport& named, const Chances& chances, std::size_t index) override {
        const ListedStock listed(named, named.file, chances);
        for (const ListColumnEntry& column : kListColumns) column.json(stock_, listed);
        out_(std::string(index == 0 ? "[\n" : ",\n") + Dumped(stock_, 1));
    }

    json stock_;  // one stock's object, filled again for each
};

}  // namespace

std::unique_ptr<ReportWriter> MakeTextListWriter(ReportWriter::Out out) {
    return std::make_unique<TextListWriter>(std::move(out));
}

std::unique_ptr<ReportWriter> MakeJsonListWriter(ReportWriter::Out out) {
    return std::make_unique<JsonListWriter>(std::move(out));
}

}  // namespace backtest
