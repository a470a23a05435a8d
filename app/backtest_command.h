#pragma once

// yotsubane-forecast --backtest: every file's stocks backtested, the reports
// written as lines or JSON as they are made, and a picture of them when
// asked for.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct BacktestOptions {
    std::vector<std::string> files;  // "-" for standard input, once at the most
    bool json = false;
    // An SVG file to write, never one of the files read; "-" for standard
    // output, in place of the report.
    std::optional<std::string> chart;
};

// The options after --backtest: [--json] [--chart FILE.svg|-] [--] FILE...
// A usage error is one line that names the mistake.
using ParsedBacktestOptions = std::variant<BacktestOptions, std::string>;
ParsedBacktestOptions ParseBacktestOptions(const std::vector<std::string_view>& args);

// Each file once, however many names lead to it (a line on standard error
// for each further name). Exit status 0, or 3 when a file, a stock, the
// picture or standard output failed; each failure is one line on standard error, and the others are
// still reported. Running out of memory is such a failure too.
int RunBacktestCommand(const BacktestOptions& options);
