// Arbitrary bytes, invalid UTF-8 included, through the number reader and the
// whole forecast. Properties checked on every input:
// - what FormatNumber writes reads back to the same double;
// - a rewritten entry reads back to the value it was written from, and an
//   entry left as typed is one too large to hold;
// - a verdict is given exactly when every entry could be held, and nothing
//   written ever says inf or nan;
// - the forecast in two halves (RuleValue, ForecastFromValues) is RunForecast;
// - a number ends where the reader says: its beginning alone reads the same;
// - a price file either fails with a PriceFileError or gives trading days in
//   strictly rising date order whose closes read as recorded;
// - the reports of its stocks, named by a file name the input picks (any
//   bytes), are one line per report line as text, valid JSON that keeps the
//   names whole, and well-formed XML as a picture.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "counting/counting.h"
#include "counting/report.h"
#include "forecast/forecast.h"
#include "fuzz/properties.h"
#include "price_files/price_file.h"
#include "reports/chart.h"
#include "reports/chart_model.h"
#include "reports/report_json.h"
#include "reports/report_text.h"
#include "reports/report_writer.h"

namespace {

using fuzz_properties::CheckReportLines;
using fuzz_properties::Require;
using fuzz_properties::WellFormedXml;

bool IsPlainNumber(std::string_view text) {
    return text.find_first_not_of("0123456789.-+e") == std::string_view::npos;
}

void CheckFormatReadsBack(double value) {
    if (!std::isfinite(value)) return;
    const std::string text = forecast::FormatNumber(value);
    Require(IsPlainNumber(text));
    const std::optional<double> back = forecast::ReadNumber(text);
    Require(back.has_value() && *back == value);
}

// RuleValue then ForecastFromValues give what RunForecast gives.
void CheckHalvesAgree(const forecast::ForecastEntries& typed, const forecast::ForecastResult& whole) {
    forecast::EntryValues values{};
    bool held = true;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        const std::optional<double> close = forecast::RuleValue(typed.owarine[day]);
        const std::optional<double> volume = forecast::RuleValue(typed.dekidaka[day]);
        held = held && close && volume;
        values.closes[day] = close.value_or(0.0);
        values.volumes[day] = volume.value_or(0.0);
    }
    if (!held) {
        Require(!whole.has_verdict);
        return;
    }
    const forecast::ForecastResult halves = forecast::ForecastFromValues(values);
    Require(halves.text == whole.text && halves.has_verdict == whole.has_verdict &&
            halves.rules.held == whole.rules.held);
}

void CheckForecast(std::string_view data) {
    forecast::ForecastEntries entries;
    std::array<std::string*, 6> boxes{};
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        boxes[2 * day] = &entries.owarine[day];
        boxes[2 * day + 1] = &entries.dekidaka[day];
    }
    // Six entries separated by NUL bytes; missing ones stay empty.
    for (std::string* box : boxes) {
        const std::size_t end = std::min(data.find('\0'), data.size());
        box->assign(data.substr(0, end));
        data.remove_prefix(std::min(end + 1, data.size()));
    }
    const forecast::ForecastEntries typed = entries;
    const forecast::ForecastResult result = forecast::RunForecast(entries);
    CheckHalvesAgree(typed, result);

    bool all_held = true;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const std::string& before = i % 2 == 0 ? typed.owarine[i / 2] : typed.dekidaka[i / 2];
        const std::optional<double> value = forecast::ReadNumber(before);
        if (!value) {
            all_held = false;
            Require(*boxes[i] == before);
            continue;
        }
        Require(std::isfinite(*value));
        Require(IsPlainNumber(*boxes[i]));
        const std::optional<double> back = forecast::ReadNumber(*boxes[i]);
        Require(back.has_value() && *back == *value);
    }
    if (!all_held) Require(!result.has_verdict);
    if (result.has_verdict) {
        const std::int32_t score = forecast::ScoreOf(result.rules);
        Require(score >= forecast::kMinScore && score <= forecast::kMaxScore);
        Require(result.text == forecast::VerdictFor(score));
    } else {
        Require(result.text == forecast::kTooLargeMessage);
    }
}

void CheckNumberEnd(std::string_view text) {
    const forecast::NumberPrefix number = forecast::ReadNumberPrefix(text);
    Require(number.end <= text.size());
    if (number.end == 0) return;
    const forecast::NumberPrefix beginning = forecast::ReadNumberPrefix(text.substr(0, number.end));
    Require(beginning.end == number.end && beginning.value == number.value);
}

// The stocks of a file, or its fault, read in chunks of `chunk` bytes.
struct PriceFileOutcome {
    std::vector<backtest::Stock> stocks;
    std::size_t line = 0;
    std::string fault;

    bool operator==(const PriceFileOutcome& other) const {
        const auto same_day = [](const backtest::TradingDay& a, const backtest::TradingDay& b) {
            return a.date == b.date && a.line == b.line && std::bit_cast<std::uint64_t>(a.close) ==
                   std::bit_cast<std::uint64_t>(b.close) && std::bit_cast<std::uint64_t>(a.volume) ==
                   std::bit_cast<std::uint64_t>(b.volume);
        };
        const auto same_stock = [&](const backtest::Stock& a, const backtest::Stock& b) {
            return a.code == b.code && (a.fault != nullptr) == (b.fault != nullptr) &&
                   (!a.fault || (a.fault->line() == b.fault->line() &&
                                 std::string_view(a.fault->what()) == b.fault->what())) &&
                   std::equal(a.days.begin(), a.days.end(), b.days.begin(), b.days.end(), same_day);
        };
        return line == other.line && fault == other.fault &&
               std::equal(stocks.begin(), stocks.end(), other.stocks.begin(), other.stocks.end(), same_stock);
    }
};

PriceFileOutcome ReadInChunks(std::string_view data, std::size_t chunk,
                              backtest::PriceFileReader::Keep keep = backtest::PriceFileReader::Keep::kDays) {
    PriceFileOutcome outcome;
    try {
        outcome.stocks = backtest::ReadPriceFile(data, chunk, keep);
    } catch (const backtest::PriceFileError& error) {
        outcome.line = error.line();
        outcome.fault = error.what();
    }
    return outcome;
}

// The laid-out picture the windows paint: every place finite and inside
// the picture, and a mark for each verdict the report counts, hit or miss.
void CheckStockModel(const backtest::NamedReport& named, const backtest::TradingDays& days) {
    const backtest::ChartModel model = backtest::StockChartModel(named, days);
    const auto inside = [&](const backtest::ChartPoint& at) {
        return std::isfinite(at.x) && std::isfinite(at.y) && at.x >= -1 && at.x <= model.width + 1 && at.y >= -1 &&
               at.y <= model.height + 1;
    };
    int hits = 0, misses = 0;
    for (const backtest::ChartPiece& piece : model.pieces) {
        if (const auto* dot = std::get_if<backtest::ChartDot>(&piece)) {
            Require(inside(dot->centre));
            hits += dot->kind == "hit";
        } else if (const auto* cross = std::get_if<backtest::ChartCross>(&piece)) {
            Require(inside(cross->centre));
            misses += cross->kind == "miss";
        } else if (const auto* line = std::get_if<backtest::ChartLine>(&piece)) {
            Require(inside(line->from) && inside(line->to));
        } else if (const auto* polyline = std::get_if<backtest::ChartPolyline>(&piece)) {
            Require(std::all_of(polyline->points.begin(), polyline->points.end(), inside));
        } else if (const auto* text = std::get_if<backtest::ChartText>(&piece)) {
            Require(inside(text->at));
        }
    }
    Require(hits == named.report.hits && misses == named.report.called - named.report.hits);
}

// The reports of the stocks that read, under a file name of any bytes.
void CheckReports(std::vector<backtest::Stock>& stocks, std::string_view file) {
    std::vector<backtest::NamedReport> reports;
    for (const backtest::Stock& stock : stocks) {
        if (!stock.fault) reports.push_back({.file = std::string(file), .code = stock.code, .report = stock.report, .name = stock.name});
    }
    CheckReportLines(backtest::FormatReports(reports));
    const nlohmann::json document = nlohmann::json::parse(backtest::JsonReports(reports, {}));
    Require(document["reports"].size() == reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const nlohmann::json& code = document["reports"][i]["code"];
        Require(reports[i].code ? code == *reports[i].code : code.is_null());
    }
    if (reports.empty()) return;
    const backtest::Stock& first = *std::find_if(stocks.begin(), stocks.end(), [](const auto& s) { return !s.fault; });
    Require(WellFormedXml(backtest::StockChart(reports.front(), first.days)));
    Require(WellFormedXml(backtest::ManyStocksChart(reports)));
    CheckStockModel(reports.front(), first.days);
}

bool SameReport(const backtest::Report& a, const backtest::Report& b) {
    const auto same_counts = [](const backtest::VerdictCounts& x, const backtest::VerdictCounts& y) {
        return x.days == y.days && x.rose == y.rose && x.fell == y.fell && x.unchanged == y.unchanged;
    };
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    return std::equal(a.by_score.begin(), a.by_score.end(), b.by_score.begin(), same_counts) &&
           a.first_date == b.first_date && a.last_date == b.last_date && a.called == b.called && a.hits == b.hits &&
           a.called_up == b.called_up && a.rose == b.rose && a.moved == b.moved && a.moved_alike == b.moved_alike &&
           bits(a.move_after_no_change) == bits(b.move_after_no_change) &&
           a.move_days_no_change == b.move_days_no_change && bits(a.move_after_other) == bits(b.move_after_other) &&
           a.move_days_other == b.move_days_other && a.latest == b.latest && a.split_count == b.split_count &&
           std::equal(a.splits.begin(), a.splits.end(), b.splits.begin(), [](const auto& x, const auto& y) {
               return x.date == y.date && x.from == y.from && x.to == y.to && x.confirmed == y.confirmed;
           });
}

// Counting each stock's days as they come, without keeping them, gives the
// faults and reports that the kept days give.
void CheckReportsOnly(std::string_view data, std::size_t chunk, const PriceFileOutcome& kept) {
    const PriceFileOutcome counted = ReadInChunks(data, chunk, backtest::PriceFileReader::Keep::kReportsOnly);
    Require(counted.line == kept.line && counted.fault == kept.fault && counted.stocks.size() == kept.stocks.size());
    for (std::size_t i = 0; i < kept.stocks.size(); ++i) {
        const backtest::Stock& a = counted.stocks[i];
        const backtest::Stock& b = kept.stocks[i];
        Require(a.code == b.code && a.days.empty() && (a.fault != nullptr) == (b.fault != nullptr));
        if (a.fault) {
            Require(a.fault->line() == b.fault->line() && std::string_view(a.fault->what()) == b.fault->what());
        } else {
            Require(SameReport(a.report, b.report) && SameReport(b.report, backtest::RunBacktest(b.days)));
        }
    }
}

// One stock of a market read alone, as a window reads it to draw it, is
// what reading the whole file gives of it: its days, name and report.
void CheckOneStock(std::string_view data, const PriceFileOutcome& whole) {
    if (!whole.fault.empty()) return;
    std::string bytes(data);
    for (std::size_t i = 0; i < whole.stocks.size() && i < 2; ++i) {
        const backtest::Stock& wanted = whole.stocks[i];
        std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
        if (file == nullptr) return;
        PriceFileOutcome alone;
        try {
            alone.stocks = backtest::ReadStockOfFile(file, wanted.code);
        } catch (const backtest::PriceFileError& error) {
            alone.line = error.line();
            alone.fault = error.what();
        }
        std::fclose(file);
        PriceFileOutcome expected;
        expected.stocks.push_back({wanted.code, wanted.name, wanted.days, wanted.report,
                                   wanted.fault ? std::make_unique<backtest::PriceFileError>(*wanted.fault) : nullptr,
                                   wanted.titled});
        Require(alone == expected);
        Require(alone.stocks.front().name == wanted.name && (wanted.fault || SameReport(alone.stocks.front().report, wanted.report)));
    }
}

// A file either fails with a one-line fault or gives days in rising date
// order; and neither how it is cut into chunks nor whether its days are kept
// changes anything.
void CheckPriceFile(std::string_view data) {
    const PriceFileOutcome whole = ReadInChunks(data, std::max<std::size_t>(data.size(), 1));
    if (whole.fault.empty()) {
        for (const backtest::Stock& stock : whole.stocks) {
            Require(stock.fault ? stock.days.empty() : stock.days.size() >= 4);
            for (std::size_t i = 0; i < stock.days.size(); ++i) {
                Require(i == 0 || stock.days[i - 1].date < stock.days[i].date);
                Require(std::isfinite(stock.days[i].close) && std::isfinite(stock.days[i].volume));
            }
        }
    } else {
        Require(whole.fault.find('\n') == std::string::npos && whole.fault.size() < 400);
    }
    // Byte by byte, and a size the input picks, so that every size is tried.
    Require(ReadInChunks(data, 1) == whole);
    if (!data.empty()) Require(ReadInChunks(data, 1 + static_cast<unsigned char>(data.back()) % data.size()) == whole);
    CheckReportsOnly(data, std::max<std::size_t>(data.size(), 1), whole);
    CheckReportsOnly(data, 1, whole);
    CheckOneStock(data, whole);
    PriceFileOutcome outcome = ReadInChunks(data, std::max<std::size_t>(data.size(), 1));
    if (outcome.fault.empty()) CheckReports(outcome.stocks, data.substr(0, std::min<std::size_t>(data.size(), 24)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size >= sizeof(double)) {
        std::uint64_t bits;
        std::memcpy(&bits, data, sizeof bits);
        CheckFormatReadsBack(std::bit_cast<double>(bits));
    }
    const std::optional<double> whole = forecast::ReadNumber(text);
    Require(!whole || std::isfinite(*whole));
    CheckNumberEnd(text);
    CheckForecast(text);
    CheckPriceFile(text);
    return 0;
}
