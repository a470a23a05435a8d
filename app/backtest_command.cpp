#include "backtest_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "backtest.h"
#include "chart.h"
#include "console.h"
#include "reports.h"

namespace {

using backtest::NamedFault;
using backtest::NamedReport;

// What the run has found so far, and what the picture of one stock needs.
struct Findings {
    std::vector<NamedReport> reports;
    std::vector<NamedFault> faults;
    backtest::TradingDays first_days;
    std::vector<backtest::Call> first_calls;
};

void Backtest(const std::string& file, std::FILE* stream, bool keep_first, Findings& found) {
    for (backtest::Stock& stock : backtest::ReadPriceFile(stream)) {
        if (stock.fault) {
            found.faults.push_back({file, stock.code, stock.fault->line(), stock.fault->what()});
            continue;
        }
        std::vector<backtest::Call> calls;
        const bool first = keep_first && found.reports.empty();
        found.reports.push_back({file, stock.code, backtest::RunBacktest(stock.days, first ? &calls : nullptr)});
        if (first) {
            found.first_days = std::move(stock.days);
            found.first_calls = std::move(calls);
        }
    }
}

void ReadFile(const std::string& file, bool keep_first, Findings& found) {
    std::FILE* stream = file == "-" ? BinaryStdin() : std::fopen(file.c_str(), "rb");
    if (stream == nullptr) {
        found.faults.push_back({file, std::nullopt, 0, std::string("cannot be read: ") + std::strerror(errno)});
        return;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closed_at_return(stream == stdin ? nullptr : stream,
                                                                           std::fclose);
    try {
        Backtest(file, stream, keep_first, found);
    } catch (const backtest::PriceFileError& error) {
        found.faults.push_back({file, std::nullopt, error.line(), error.what()});
    } catch (const std::bad_alloc&) {
        // What the file took is free again as the fault unwinds: the next files may fit.
        found.faults.push_back({file, std::nullopt, 0, "out of memory"});
    }
}

std::string FaultLine(const NamedFault& fault) {
    std::string line = "yotsubane-forecast: ";
    line += fault.file == "-" ? "standard input" : fault.file;
    if (fault.line > 0) line.append(":").append(std::to_string(fault.line));
    line += ": ";
    if (fault.code) line.append("code ").append(*fault.code).append(": ");
    return line.append(fault.what).append("\n");
}

// The picture, written whole or not at all.
bool WriteChart(const std::string& path, const Findings& found) {
    const std::string svg = found.reports.size() == 1
                                ? backtest::StockChart(found.reports.front(), found.first_days, found.first_calls)
                                : backtest::ManyStocksChart(found.reports);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

std::optional<BacktestOptions> ParseBacktestOptions(const std::vector<std::string_view>& args) {
    BacktestOptions options;
    bool files_only = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!files_only && args[i] == "--") {
            files_only = true;
        } else if (!files_only && args[i] == "--json") {
            options.json = true;
        } else if (!files_only && args[i] == "--chart" && i + 1 < args.size() && !options.chart) {
            options.chart = std::string(args[++i]);
        } else if (!files_only && args[i].size() > 1 && args[i].front() == '-') {
            return std::nullopt;
        } else {
            options.files.emplace_back(args[i]);
        }
    }
    if (options.files.empty() || std::count(options.files.begin(), options.files.end(), "-") > 1) return std::nullopt;
    return options;
}

int RunBacktestCommand(const BacktestOptions& options) {
    Findings found;
    try {
        for (const std::string& file : options.files) ReadFile(file, options.chart.has_value(), found);
        // Nothing is written until every report is made: a crash of the run
        // leaves standard output empty, not half a document.
        const std::string out = options.json ? backtest::JsonReports(found.reports, found.faults)
                                             : backtest::FormatReports(found.reports);
        for (const NamedFault& fault : found.faults) Write(stderr, FaultLine(fault));
        bool failed = !found.faults.empty();
        if (options.chart && !found.reports.empty() && !WriteChart(*options.chart, found)) {
            Write(stderr, "yotsubane-forecast: " + *options.chart + ": cannot be written: " + std::strerror(errno) + "\n");
            failed = true;
        }
        if (options.json || !found.reports.empty()) Write(stdout, out);
        return failed ? 3 : 0;
    } catch (const std::bad_alloc&) {
        Write(stderr, "yotsubane-forecast: out of memory\n");
        return 3;
    }
}
