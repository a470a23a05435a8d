#pragma once

// yotsubane-forecast --backtest: every file's stocks backtested, the reports
// written as lines or JSON, and a picture of them when asked for.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BacktestOptions {
    std::vector<std::string> files;  // "-" for standard input, once at the most
    bool json = false;
    std::optional<std::string> chart;  // an SVG file to write
};

// The options after --backtest: [--json] [--chart FILE.svg] [--] FILE...;
// nullopt when they are not of that form.
std::optional<BacktestOptions> ParseBacktestOptions(const std::vector<std::string_view>& args);

// Exit status 0, or 3 when a file, a stock or the picture failed; each
// failure is one line on standard error, and the others are still reported.
int RunBacktestCommand(const BacktestOptions& options);
