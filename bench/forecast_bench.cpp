#include <benchmark/benchmark.h>

#include <charconv>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bare_pass.h"
#include "counting/counting.h"
#include "forecast/forecast.h"
#include "price_files/price_file.h"

namespace {

const forecast::ForecastEntries kEntries = {{"120", "110", "100"}, {"3000", "2000", "1000"}};

void BM_RunForecast(benchmark::State& state) {
    for (auto _ : state) {
        forecast::ForecastEntries entries = kEntries;
        benchmark::DoNotOptimize(forecast::RunForecast(entries));
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_RunForecast);

// The least the same work can cost: read each text, write it back, read it again.
void RoundTrip(std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    char buffer[48];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.assign(buffer, written.ptr);
    std::from_chars(text.data(), text.data() + text.size(), value);
    benchmark::DoNotOptimize(value);
}

void BM_Floor(benchmark::State& state) {
    for (auto _ : state) {
        forecast::ForecastEntries entries = kEntries;
        for (std::size_t day = 0; day < forecast::kDays; ++day) {
            RoundTrip(entries.owarine[day]);
            RoundTrip(entries.dekidaka[day]);
        }
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_Floor);

constexpr int kPriceRows = 100000;
constexpr int kMarketCodes = 2000;

std::string DateOf(int i) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1700 + i / 336, i / 28 % 12 + 1, i % 28 + 1);
    return date;
}

// A daily price file as a broker exports it: a random walk of closes, in
// date order, every column a stock quote has.
std::string PriceFile() {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> step(-30, 30);
    std::uniform_int_distribution<int> volume(100000, 3000000);
    std::string file = "Date,Open,High,Low,Close,Adj Close,Volume\n";
    int close = 10000;
    char row[128];
    for (int i = 0; i < kPriceRows; ++i) {
        close = std::max(100, close + step(random));
        std::snprintf(row, sizeof row, "%s,%d.5,%d.75,%d.25,%d.5,%d.5,%d\n", DateOf(i).c_str(), close, close + 20,
                      close - 20, close, close, volume(random));
        file += row;
    }
    return file;
}

// A whole market as data services export it: the same rows for 2,000 codes,
// interleaved by date as daily market files are.
std::string MarketFile() {
    std::mt19937 random(2);
    std::uniform_int_distribution<int> step(-30, 30);
    std::uniform_int_distribution<int> volume(100000, 3000000);
    std::vector<int> closes(kMarketCodes, 10000);
    std::string file = "Date,Code,Open,High,Low,Close,Volume\n";
    char row[128];
    for (int i = 0; i < kPriceRows / kMarketCodes; ++i) {
        const std::string date = DateOf(i);
        for (int code = 0; code < kMarketCodes; ++code) {
            int& close = closes[static_cast<std::size_t>(code)];
            close = std::max(100, close + step(random));
            std::snprintf(row, sizeof row, "%s,%d,%d.5,%d.75,%d.25,%d.5,%d\n", date.c_str(), 1301 + code, close,
                          close + 20, close - 20, close, volume(random));
            file += row;
        }
    }
    return file;
}

void PerRow(benchmark::State& state) {
    state.counters["per_row"] = benchmark::Counter(
        kPriceRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole path from the file's bytes, in the chunks the command line reads:
// splitting, decoding, reading, finding each row's stock and counting, as
// the command line does without a picture. The time per row is the figure
// to set beside BM_BarePass.
void Backtest(benchmark::State& state, const std::string& file, backtest::Splits splits = backtest::Splits::kTaken) {
    for (auto _ : state) {
        for (const backtest::Stock& stock :
             backtest::ReadPriceFile(file, 1 << 16, backtest::PriceFileReader::Keep::kReportsOnly, splits)) {
            benchmark::DoNotOptimize(stock.report);
        }
    }
    PerRow(state);
}

// The least any reader of the same bytes does (bare_pass.h).
void BarePass(benchmark::State& state, const std::string& file, std::size_t close_field, std::size_t volume_field) {
    const std::string_view lines = std::string_view(file).substr(file.find('\n') + 1);
    for (auto _ : state) benchmark::DoNotOptimize(SumOfCloseAndVolume(lines, close_field, volume_field));
    PerRow(state);
}

// As-is weighs no split evidence: the difference is what the evidence costs.
void BM_Backtest(benchmark::State& state) { Backtest(state, PriceFile()); }
void BM_BacktestAsIs(benchmark::State& state) { Backtest(state, PriceFile(), backtest::Splits::kAsIs); }
void BM_BarePass(benchmark::State& state) { BarePass(state, PriceFile(), 4, 6); }
void BM_MarketBacktest(benchmark::State& state) { Backtest(state, MarketFile()); }
void BM_MarketBacktestAsIs(benchmark::State& state) { Backtest(state, MarketFile(), backtest::Splits::kAsIs); }
void BM_MarketBarePass(benchmark::State& state) { BarePass(state, MarketFile(), 5, 6); }
BENCHMARK(BM_Backtest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BacktestAsIs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarketBacktest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarketBacktestAsIs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarketBarePass)->Unit(benchmark::kMillisecond);

}  // namespace
