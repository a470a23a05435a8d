// Sorting a market's list by a column, as a header's click does: 4,000
// stocks of 250 days each, sorted by every column in turn. Each row's sort
// keys are found once, when it is read; a comparison only looks them up.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "main_window/stock_rows.h"

namespace {

// 4,000 codes over 250 days, a random walk each, as a market file has them.
const std::vector<StockRow>& MarketRows() {
    static const std::vector<StockRow> rows = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "yotsubane_list_sort_bench.csv";
        {
            std::ofstream file(path, std::ios::binary);
            file << "Code,Date,Close,Volume\n";
            unsigned seed = 12345;
            std::vector<int> closes(4000, 1000);
            for (int day = 0; day < 250; ++day) {
                const int date = 20230101 + day / 28 * 100 + day % 28;
                for (int code = 0; code < 4000; ++code) {
                    seed = seed * 1103515245 + 12345;
                    closes[static_cast<std::size_t>(code)] += static_cast<int>(seed >> 16) % 21 - 10;
                    file << 1000 + code << ',' << date << ',' << closes[static_cast<std::size_t>(code)] << ','
                         << 10000 + (seed >> 20) % 5000 << '\n';
                }
            }
        }
        std::vector<StockRow> read = RowsOfFile(path.string());
        std::filesystem::remove(path);
        return read;
    }();
    return rows;
}

void BM_SortListByEachColumn(benchmark::State& state) {
    const std::vector<StockRow>& rows = MarketRows();
    const auto column = static_cast<backtest::ListColumn>(state.range(0));
    std::vector<const StockRow*> shown;
    for (const StockRow& row : rows) shown.push_back(&row);
    for (auto _ : state) {
        std::vector<const StockRow*> sorted = shown;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [column](const StockRow* a, const StockRow* b) { return RowBefore(*a, *b, column, false); });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetLabel(std::string(backtest::EntryOf(column).name) + ", " + std::to_string(rows.size()) + " rows");
}
BENCHMARK(BM_SortListByEachColumn)->DenseRange(0, static_cast<int>(backtest::kListColumnCount) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
