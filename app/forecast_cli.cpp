// Runs the forecast engine on six entries given on the command line, or
// backtests it on a price file.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backtest.h"
#include "console.h"
#include "forecast.h"

namespace {

constexpr const char* kUsage =
    "usage: yotsubane-forecast [--explain] [--] CLOSE0 VOLUME0 CLOSE1 VOLUME1 CLOSE2 VOLUME2\n"
    "       yotsubane-forecast --backtest FILE\n"
    "       yotsubane-forecast -h | --help | --version\n"
    "\n"
    "Day 0 is today, 1 yesterday, 2 the day before yesterday. Prints the six\n"
    "entries rewritten as plain numbers, tab-separated, then the verdict.\n"
    "--explain adds a line for each rule that held: its number, weight and meaning.\n"
    "-- ends the options, for entries that begin with a dash.\n"
    "--backtest forecasts every day of a daily price file (CSV, tab- or\n"
    "semicolon-separated; UTF-8 or Shift_JIS; FILE - for standard input) and\n"
    "counts how often each verdict was followed by a rise or a fall.\n"
    "Exit status: 0 verdict, 1 a number too large to forecast, 2 bad usage,\n"
    "3 a price file that cannot be read or used.\n";

int Usage() {
    Write(stderr, kUsage);
    return 2;
}

// An entry left as typed may hold anything; the first line keeps six fields
// and the output its lines.
std::string OneField(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return text;
}

std::string RuleLines(const forecast::HeldRules& rules) {
    std::string lines;
    for (int rule = 1; rule <= forecast::kRuleCount; ++rule) {
        if (!rules.held[static_cast<std::size_t>(rule - 1)]) continue;
        lines += "規則" + std::to_string(rule) + (forecast::RuleWeight(rule) > 0 ? "\t+1\t" : "\t-1\t");
        lines.append(forecast::RuleDescription(rule)) += '\n';
    }
    return lines;
}

int Backtest(const std::string& path) {
    const std::string name = path == "-" ? "standard input" : path;
    const auto fail = [&name](const std::string& line, const std::string& what) {
        Write(stderr, "yotsubane-forecast: " + (line.empty() ? name : name + ":" + line) + ": " + what + "\n");
        return 3;
    };
    std::FILE* file = path == "-" ? BinaryStdin() : std::fopen(path.c_str(), "rb");
    if (file == nullptr) return fail("", std::string("cannot be read: ") + std::strerror(errno));
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closed_at_return(file == stdin ? nullptr : file, std::fclose);
    try {
        // Nothing is written until the whole report is made: a fault leaves
        // standard output empty.
        Write(stdout, backtest::FormatReport(backtest::RunBacktest(backtest::ReadPriceFile(file))));
        return 0;
    } catch (const backtest::PriceFileError& error) {
        return fail(error.line() > 0 ? std::to_string(error.line()) : "", error.what());
    } catch (const std::bad_alloc&) {
        return fail("", "out of memory");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    const std::vector<std::string_view> args(arguments.begin(), arguments.end());
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        Write(stdout, kUsage);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        Write(stdout, "yotsubane-forecast " YOTSUBANE_VERSION "\n");
        return 0;
    }
    if (!args.empty() && args[0] == "--backtest") {
        return args.size() == 2 ? Backtest(std::string(args[1])) : Usage();
    }
    bool explain = false;
    std::size_t first = 0;
    if (first < args.size() && args[first] == "--explain") {
        explain = true;
        ++first;
    }
    if (first < args.size() && args[first] == "--") ++first;
    if (args.size() - first != 2 * forecast::kDays) return Usage();

    // The arguments follow the window's keyboard order: close, then volume, day by day.
    forecast::ForecastEntries entries;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        entries.owarine[day] = args[first + 2 * day];
        entries.dekidaka[day] = args[first + 2 * day + 1];
    }
    const forecast::ForecastResult result = forecast::RunForecast(entries);

    std::string out;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        out += OneField(entries.owarine[day]) + '\t' + OneField(entries.dekidaka[day]);
        out += day + 1 < forecast::kDays ? '\t' : '\n';
    }
    out.append(result.text) += '\n';
    if (explain) out += RuleLines(result.rules);
    Write(stdout, out);
    return result.has_verdict ? 0 : 1;
}
