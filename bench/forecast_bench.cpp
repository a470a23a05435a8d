#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>

#include "backtest.h"
#include "forecast.h"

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
        const int year = 1700 + i / 336, month = i / 28 % 12 + 1, day = i % 28 + 1;
        std::snprintf(row, sizeof row, "%04d-%02d-%02d,%d.5,%d.75,%d.25,%d.5,%d.5,%d\n", year, month, day, close,
                      close + 20, close - 20, close, close, volume(random));
        file += row;
    }
    return file;
}

// The whole path from the file's bytes, in the chunks the command line reads:
// splitting, decoding, reading and counting. The time per row is the figure
// to set beside BM_RunForecast.
void BM_Backtest(benchmark::State& state) {
    const std::string file = PriceFile();
    for (auto _ : state) {
        const auto stocks = backtest::ReadPriceFile(file);
        benchmark::DoNotOptimize(backtest::RunBacktest(stocks.front().days));
    }
    state.counters["per_row"] = benchmark::Counter(
        kPriceRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Backtest)->Unit(benchmark::kMillisecond);

}  // namespace
