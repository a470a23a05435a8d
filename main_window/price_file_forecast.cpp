#include "main_window/price_file_forecast.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <string_view>
#include <memory>
#include <new>

#include "backtest/counting.h"
#include "backtest/dates.h"
#include "backtest/fault_text.h"
#include "backtest/price_file.h"
#include "backtest/record.h"
#include "backtest/report_text.h"
#include "backtest/shown_text.h"
#include "files/files.h"
#include "forecast/forecast.h"
#include "messages/language.h"

namespace {

constexpr auto kJapanese = messages::Language::kJapanese;

std::string Fault(const std::string& path, const std::optional<std::string>& code, std::size_t line,
                  const messages::Message& what) {
    return backtest::FaultText({path, code, line, what}, kJapanese);
}

// Texts joined one after the other. (Chains of + made GCC 12 warn of an
// overlapping memcpy that cannot happen.)
std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

// "的中：96/185（51.9%）", as the report's line 「的中	96	185	51.9%」 has it.
std::string ShareLine(std::string_view label, const backtest::Share& share) {
    return Joined({"\n", label, "：", std::to_string(share.part), "/", std::to_string(share.whole), "（",
                   backtest::RatioText(share.part, share.whole), "）"});
}

// The splits the record was put right for, where there were any.
std::string SplitsLine(const backtest::Report& report) {
    if (report.split_count == 0) return "";
    std::string line = "\n株式分割：";
    const auto listed = std::min<std::size_t>(static_cast<std::size_t>(report.split_count), report.splits.size());
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0) line += "、";
        line += Joined({backtest::DateText(report.splits[i].date), "（", backtest::SplitRatio(report.splits[i]), "）"});
    }
    if (static_cast<std::size_t>(report.split_count) > listed) {
        line += Joined({"ほか", std::to_string(static_cast<std::size_t>(report.split_count) - listed), "回"});
    }
    return line + "。分割前の日を分割後の尺度に直して数えています";
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return backtest::Shown(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string Record(const std::string& path, const backtest::Stock& stock) {
    const backtest::Record figures = backtest::RecordOf(stock.report);
    std::string about;
    if (stock.code) about = backtest::Shown(*stock.code);
    if (stock.code && !stock.name.empty()) about += ' ';
    if (!stock.name.empty()) about += backtest::Shown(stock.name);
    std::string record = Joined({"ファイル：", BaseName(path)});
    if (!about.empty()) record += Joined({"（", about, "）"});
    record += Joined({"\n最新の日：", backtest::DateText(figures.last_date)});
    if (stock.days.size() < 4) {
        return record + Joined({"\nこのファイルは", std::to_string(stock.days.size()),
                                "営業日で、予想の記録には4営業日以上要ります"});
    }
    record += SplitsLine(stock.report);
    if (stock.report.rows_a_week_apart()) {
        record += "\n行の間隔が1週間以上あります。予想は翌日ではなく次の行についてです";
    }
    if (!figures.verdict.empty()) {
        const backtest::VerdictCounts& after = figures.after_verdict;
        record += Joined({"\nこの予想：", std::to_string(after.days), "回（翌日 上昇 ", std::to_string(after.rose),
                          "、下落 ", std::to_string(after.fell), "、変わらず ", std::to_string(after.unchanged), "）"});
    }
    record += ShareLine("的中", figures.hits);
    record += ShareLine("常に上げ", figures.always_up);
    record += ShareLine("前日と同じ向き", figures.like_today);
    return record + Joined({"\n見立て：", backtest::ConclusionSentence(figures.conclusion)});
}

}  // namespace

PriceFileForecast::PriceFileForecast(std::string path, std::vector<backtest::Stock> stocks)
    : path_(std::move(path)), stocks_(std::move(stocks)) {}

std::variant<PriceFileForecast, std::string> PriceFileForecast::Open(const std::string& path) {
    if (IsFolder(path)) return Fault(path, std::nullopt, 0, backtest::IsAFolder());
    std::FILE* stream = OpenForReading(path);
    if (stream == nullptr) {
        return Fault(path, std::nullopt, 0, backtest::CannotBeRead(errno));
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closed_at_return(stream, std::fclose);
    try {
        // Three days are enough for the entries and the verdict, if not for a record.
        return PriceFileForecast(path, backtest::ReadPriceFile(stream, backtest::PriceFileReader::Keep::kDays, 3));
    } catch (const backtest::PriceFileError& error) {
        return Fault(path, std::nullopt, error.line(), error.message());
    } catch (const std::bad_alloc&) {
        return Fault(path, std::nullopt, 0, messages::Msg("out of memory"));
    }
}

std::vector<StockChoice> PriceFileForecast::Choices() const {
    if (stocks_.size() < 2) return {};
    std::vector<StockChoice> choices;
    for (std::size_t stock = 0; stock < stocks_.size(); ++stock) {
        const backtest::Stock& s = stocks_[stock];
        std::string text = backtest::Shown(s.code.value_or(""));
        if (!s.name.empty()) text += "　" + backtest::Shown(s.name);
        choices.push_back({stock, std::move(text)});
    }
    std::stable_sort(choices.begin(), choices.end(), [this](const StockChoice& a, const StockChoice& b) {
        return stocks_[a.stock].code < stocks_[b.stock].code;
    });
    return choices;
}

std::variant<FileForecast, std::string> PriceFileForecast::Forecast(std::size_t stock) const {
    const backtest::Stock& chosen = stocks_.at(stock);
    if (chosen.fault) return Fault(path_, chosen.code, chosen.fault->line(), chosen.fault->message());
    FileForecast forecast;
    const std::size_t days = chosen.days.size();
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        // On the latest scale, as the forecast saw them, should a split be
        // among them.
        const backtest::TradingDay trading_day = backtest::OnLatestScale(chosen.days[days - 1 - day], chosen.report);
        forecast.entries[2 * day] = forecast::FormatNumber(trading_day.close);
        forecast.entries[2 * day + 1] = forecast::FormatNumber(trading_day.volume);
    }
    forecast.record = Record(path_, chosen);
    return forecast;
}

void OpenPriceFileInto(const std::string& path, const FileWindow& window) {
    const auto opened = PriceFileForecast::Open(path);
    if (const auto* fault = std::get_if<std::string>(&opened)) return window.show_fault(*fault);
    const auto& file = std::get<PriceFileForecast>(opened);
    std::size_t stock = 0;
    if (const std::vector<StockChoice> choices = file.Choices(); !choices.empty()) {
        const std::optional<std::size_t> chosen = window.choose_stock(choices);
        if (!chosen) return;
        stock = *chosen;
    }
    const auto forecast = file.Forecast(stock);
    if (const auto* fault = std::get_if<std::string>(&forecast)) return window.show_fault(*fault);
    const FileForecast& read = std::get<FileForecast>(forecast);
    window.set_entries(read.entries);
    window.press_forecast();
    window.add_record(read.record);
}
