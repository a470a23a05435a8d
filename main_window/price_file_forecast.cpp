#include "price_file_forecast.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <cerrno>
#include <map>
#include <memory>
#include <new>

#include "files.h"
#include "forecast.h"
#include "language.h"
#include "reports.h"
#include "shown_text.h"

namespace {

constexpr auto kJapanese = messages::Language::kJapanese;

std::string Fault(const std::string& path, const std::optional<std::string>& code, std::size_t line,
                  const messages::Message& what) {
    return backtest::FaultText({path, code, line, what}, kJapanese);
}

// The report's lines as the command line writes them, by their label.
std::map<std::string, std::vector<std::string>> LinesByLabel(const backtest::Report& report) {
    std::map<std::string, std::vector<std::string>> lines;
    const std::string text = backtest::FormatReport(report);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::vector<std::string> fields;
        for (std::size_t at = start; at <= end;) {
            const std::size_t tab = std::min(text.find('\t', at), end);
            fields.emplace_back(text, at, tab - at);
            at = tab + 1;
        }
        lines.emplace(fields.front(), std::move(fields));
        start = end + 1;
    }
    return lines;
}

// Texts joined one after the other. (Chains of + made GCC 12 warn of an
// overlapping memcpy that cannot happen.)
std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

// "的中：96/185（51.9%）" from the line "的中	96	185	51.9%".
std::string Ratio(const std::vector<std::string>& line) {
    return line.size() < 4 ? "" : Joined({line[0], "：", line[1], "/", line[2], "（", line[3], "）"});
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return backtest::Shown(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string Record(const std::string& path, const backtest::Stock& stock) {
    const auto lines = LinesByLabel(stock.report);
    std::string about;
    if (stock.code) about = backtest::Shown(*stock.code);
    if (stock.code && !stock.name.empty()) about += ' ';
    if (!stock.name.empty()) about += backtest::Shown(stock.name);
    std::string record = Joined({"ファイル：", BaseName(path)});
    if (!about.empty()) record += Joined({"（", about, "）"});
    const std::string verdict(stock.report.latest.value_or(""));
    if (const auto latest = lines.find("最新の予想"); latest != lines.end() && latest->second.size() > 1) {
        record += Joined({"\n最新の日：", latest->second[1]});
    }
    if (const auto row = lines.find(verdict); row != lines.end() && row->second.size() == 5) {
        const std::vector<std::string>& counts = row->second;
        record += Joined({"\nこの予想：", counts[1], "回（翌日 上昇 ", counts[2], "、下落 ", counts[3], "、変わらず ",
                          counts[4], "）"});
    }
    for (const char* label : {"的中", "常に上げ", "前日と同じ向き"}) {
        if (const auto line = lines.find(label); line != lines.end()) record += Joined({"\n", Ratio(line->second)});
    }
    if (const auto conclusion = lines.find("見立て"); conclusion != lines.end() && conclusion->second.size() > 1) {
        record += Joined({"\n見立て：", conclusion->second[1]});
    }
    return record;
}

}  // namespace

PriceFileForecast::PriceFileForecast(std::string path, std::vector<backtest::Stock> stocks)
    : path_(std::move(path)), stocks_(std::move(stocks)) {}

std::variant<PriceFileForecast, std::string> PriceFileForecast::Open(const std::string& path) {
    std::FILE* stream = OpenForReading(path);
    if (stream == nullptr) {
        return Fault(path, std::nullopt, 0, messages::Msg("cannot be read: {1}", messages::SystemError(errno)));
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closed_at_return(stream, std::fclose);
    try {
        return PriceFileForecast(path, backtest::ReadPriceFile(stream, backtest::PriceFileReader::Keep::kDays));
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
        const backtest::TradingDay& trading_day = chosen.days[days - 1 - day];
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
