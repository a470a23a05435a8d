#pragma once

// yotsubane-forecast --backtest: every file's stocks backtested, the reports
// written as lines or JSON as they are made, and a picture of them when
// asked for; and --list, the same reading written a line a stock.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct BacktestOptions {
    // --list: a line a stock, its latest verdict beside its record, each
    // file's stocks apart; a folder stands for the price files in it.
    bool list = false;
    std::vector<std::string> files;  // "-" for standard input, once at the most
    bool json = false;
    // --as-is: the files read as they stand, with no split taken.
    bool as_is = false;
    // An SVG file to write, never one of the files read; "-" for standard
    // output, in place of the report.
    std::optional<std::string> chart;
};

// The options after --backtest: [--json] [--as-is] [--chart FILE.svg|-] [--]
// FILE..., or after --list: [--json] [--as-is] [--] FILE... A usage error is one line that
// names the mistake.
using ParsedBacktestOptions = std::variant<BacktestOptions, std::string>;
ParsedBacktestOptions ParseBacktestOptions(const std::vector<std::string_view>& args, bool list = false);

// Each file once, however many names lead to it (a line on standard error
// for each further name). Exit status 0, or 3 when a file, a stock, the
// picture or standard output failed; each failure is one line on standard error, and the others are
// still reported. Running out of memory is such a failure too.
int RunBacktestCommand(const BacktestOptions& options);
