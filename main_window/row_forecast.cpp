/*
 * Turns one stock row into what the main window shows: the six number entries of its last three
 * trading days, a Japanese tool-tip record of how its forecasts have fared, and the window title.
 * ForecastOf drives the work. Record assembles the tool tip from VerdictLines, ShareLine and
 * SplitsLine, and judges the row with its list's chances when it has them; DocumentName gives the
 * head of the title. Fault rows give no forecast.
 */
#include "main_window/row_forecast.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "counting/counting.h"
#include "counting/record.h"
#include "files/files.h"
#include "forecast/forecast.h"
#include "main_window/form1_design.h"
#include "price_files/dates.h"
#include "price_files/shown_text.h"
#include "reports/report_text.h"

namespace {

// Texts joined one after the other. (Chains of + made GCC 12 warn of an
// overlapping memcpy that cannot happen.)
std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

// "的中：96/185（51.9%）", as the report's line 「的中	96	185	51.9%」 has it.
std::string ShareLine(std::string_view label, const backtest::Share& share) {
    // Each line begins with its own newline, so lines join by plain concatenation; Record drops
    // the leading one from the finished block.
    return Joined({"\n", label, "：", std::to_string(share.part), "/", std::to_string(share.whole), "（",
                   backtest::RatioText(share.part, share.whole), "）"});
}

// The splits the record was put right for, where there were any.
std::string SplitsLine(const backtest::Report& report) {
    if (report.split_count == 0) return "";
    std::string line = "\n株式分割：";
    // Only as many splits are named as both the count and the stored list allow; for example,
    // split_count 5 with 3 stored names three and adds ほか2回.
    const auto listed = std::min<std::size_t>(static_cast<std::size_t>(report.split_count), report.splits.size());
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0) line += "、";
        const backtest::Split& split = report.splits[i];
        line += Joined({backtest::DateText(split.date), "（", backtest::SplitRatio(split),
                        split.confirmed ? "" : "、", split.confirmed ? "" : backtest::kSplitNotYetConfirmed, "）"});
    }
    if (static_cast<std::size_t>(report.split_count) > listed) {
        line += Joined({"ほか", std::to_string(static_cast<std::size_t>(report.split_count) - listed), "回"});
    }
    return line + "。分割前の日を分割後の尺度に直して数えています";
}

// This verdict's own record: its hits first, then what followed it.
std::string VerdictLines(const backtest::Record& figures) {
    if (figures.verdict.empty()) return "";
    const backtest::VerdictCounts& after = figures.after_verdict;
    std::string lines = figures.verdict_hits
                            ? ShareLine("この予想の的中", *figures.verdict_hits)
                            : std::string("\nこの予想の的中：上げ下げを言わない予想なので、的中は数えません");
    return lines + Joined({"\nこの予想：", std::to_string(after.days), "回（翌日 上昇 ", std::to_string(after.rose),
                           "、下落 ", std::to_string(after.fell), "、変わらず ", std::to_string(after.unchanged), "）"});
}

// "トヨタ（7203）.csv 2024-12-30", or for a market file's stock "7203 トヨタ 2024-12-30".
std::string DocumentName(const backtest::NamedReport& stock) {
    std::string name;
    // With a code, the title names the stock by its code and then its name; without a code, by its
    // file's name.
    if (stock.code) {
        name = backtest::Shown(*stock.code);
        if (!stock.name.empty()) name += Joined({" ", backtest::Shown(stock.name)});
    } else {
        name = backtest::Shown(FileNameOf(stock.file));
    }
    return Joined({name, " ", backtest::DateText(stock.report.last_date)});
}

// Judged with the rest of its list where it has been, else alone.
std::string Record(const backtest::NamedReport& stock, const std::optional<backtest::Chances>& chances) {
    const backtest::Report& report = stock.report;
    // Rows judged together with their list carry chances; otherwise the report is judged alone.
    const backtest::Record figures = chances ? backtest::RecordOf(report, *chances) : backtest::RecordOf(report);
    std::string about;
    if (stock.code) about = backtest::Shown(*stock.code);
    if (stock.code && !stock.name.empty()) about += ' ';
    if (!stock.name.empty()) about += backtest::Shown(stock.name);
    std::string file = Joined({"ファイル：", backtest::Shown(FileNameOf(stock.file))});
    if (!about.empty()) file += Joined({"（", about, "）"});
    file += Joined({"\n最新の日：", backtest::DateText(figures.last_date)});
    // Below four trading days only the file lines and the shortage are returned; no share,
    // conclusion or split line is added.
    if (report.trading_days < 4) {
        return Joined({file, "\nこのファイルは", std::to_string(report.trading_days),
                       "営業日で、予想の記録には4営業日以上要ります"});
    }
    std::string record = VerdictLines(figures);
    record += ShareLine("すべての予想の的中", figures.hits);
    record += ShareLine("常に上げ", figures.always_up);
    record += ShareLine("前日と同じ向き", figures.like_today);
    record += Joined({"\n見立て：", backtest::ConclusionSentence(figures.conclusion)});
    record += SplitsLine(report);
    if (report.rows_a_week_apart()) record += "\n行の間隔が1週間以上あります。予想は翌日ではなく次の行についてです";
    // The tool tip's first line follows the verdict's: no empty line first.
    return Joined({record.substr(1), "\n", file});
}

}  // namespace

std::optional<FileForecast> ForecastOf(const StockRow& row) {
    if (row.fault) return std::nullopt;
    FileForecast forecast;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        // last_days is oldest first, so day 0 reads its last element; where kDays is 3, day 0
        // reads index 2 and fills entries 0 and 1, today's close and volume.
        const backtest::TradingDay& trading_day = row.last_days[forecast::kDays - 1 - day];
        forecast.entries[2 * day] = forecast::FormatNumber(trading_day.close);
        forecast.entries[2 * day + 1] = forecast::FormatNumber(trading_day.volume);
    }
    forecast.record = Record(row.stock, row.chances);
    // The document's name and date come before the designed caption, joined by " - ".
    forecast.title = Joined({DocumentName(row.stock), " - ", form1::kCaption});
    return forecast;
}

