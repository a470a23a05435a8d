// Runs the forecast engine on six entries given on the command line, or
// backtests it on a price file.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/backtest_command.h"
#include "app/console.h"
#include "forecast/forecast.h"
#include "messages/language.h"
#include "price_files/shown_text.h"

namespace {

using messages::Msg;
using messages::Say;

// The help text, passed through Say like every other message. main prints it only when -h or
// --help is the sole argument.
std::string Usage() {
    return Say(Msg("usage: yotsubane-forecast [--explain] [--]\n"
                   "           CLOSE0 VOLUME0 CLOSE1 VOLUME1 CLOSE2 VOLUME2\n"
                   "       yotsubane-forecast --backtest [--json] [--as-is] [--chart FILE.svg]\n"
                   "           [--] FILE...\n"
                   "       yotsubane-forecast --list [--json] [--as-is] [--chart FILE.svg]\n"
                   "           [--] FILE|FOLDER...\n"
                   "       yotsubane-forecast -h | --help | --version\n"
                   "\n"
                   "Day 0 is today, 1 yesterday, 2 the day before yesterday. Prints the six\n"
                   "entries rewritten as plain numbers, tab-separated, then the verdict.\n"
                   "--explain adds a line for each rule that held: its number, weight and meaning.\n"
                   "Entries read as people type them: full-width digits, 1,200, ¥5, and 千, 万\n"
                   "and 億 (1.2万 is 12000).\n"
                   "-- ends the options, for entries that begin with a dash.\n"
                   "--backtest forecasts every day of daily price files (CSV, tab- or\n"
                   "semicolon-separated; UTF-8, Shift_JIS or UTF-16; FILE - for standard input;\n"
                   "a code column splits a file by stock) and counts how often each verdict was\n"
                   "followed by a rise or a fall, beside what chance and simple rules do;\n"
                   "several reports are pooled. --json writes them as JSON, --chart draws them.\n"
                   "--chart - writes the picture to standard output in place of the report.\n"
                   "An adjusted close column (Adj Close, 調整後終値) is counted in place of the\n"
                   "close, so that a split is no move; a row without one takes the nearest row's\n"
                   "factor. Without one, a day is taken for a split when its close moves by a\n"
                   "ratio companies use, within the stock's usual moves, stays there the next\n"
                   "day, and the volume's level over the next 60 days moves towards the ratio;\n"
                   "the days before it are counted on its scale and the report names it (not\n"
                   "yet confirmed, among the last 60 days). --as-is reads the files as they\n"
                   "stand, with no split taken.\n"
                   "--list reads the files as --backtest does, each on its own, and prints a\n"
                   "line a stock: code, name, last date, close, tomorrow's verdict, how often\n"
                   "that verdict came before and how often it hit, the hit ratio of all\n"
                   "forecasts, what that comes to, and the file. A FOLDER stands for the price\n"
                   "files (.csv, .tsv, .txt) in it. --chart draws each stock's hit ratio marked\n"
                   "with what it comes to, the band's edges where chance ends after allowing\n"
                   "for the number of stocks.\n"
                   "Exit status: 0 verdict, 1 a number too large to forecast, 2 bad usage,\n"
                   "3 a price file that cannot be read or used, or output that cannot be written.\n"
                   "\n"
                   "The verdict applies fixed rules to three days of prices: it is not\n"
                   "investment advice.\n"));
}

// A usage error: what was wrong, and where to learn more.
int UsageError(const std::string& mistake) {
    // The mistake goes to standard error in the lines UsageErrorLines builds, and exit status 2
    // marks bad usage.
    Write(stderr, messages::UsageErrorLines("yotsubane-forecast", mistake));
    return 2;
}

// An option, as against an entry: -5 and -¥5 are entries.
bool IsOption(std::string_view arg) {
    // An argument is an option only when a dash is followed by an ASCII letter or a second dash.
    // So -5 and "-" alone are entries, and so is -¥5, whose second byte is part of a UTF-8
    // character.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; };
    return arg.size() > 1 && arg[0] == '-' && letter(arg[1]);
}

// What is wrong with arguments meant as a forecast's, or nothing. Options
// come first; from the first entry on, every argument is an entry, so that
// "-5 --help 0 0 0 0" is six entries.
std::string ForecastMistake(const std::vector<std::string_view>& args, std::size_t first) {
    // ended is true when main skipped a -- just before first; then even --help counts as an entry.
    const bool ended = first > 0 && args[first - 1] == "--";
    // Only the argument at first is tested. main has already taken --explain and -- before it, so
    // an option here is out of place, and the message names the likeliest cause.
    if (!ended && first < args.size() && IsOption(args[first])) {
        const std::string option(args[first]);
        if (option == "--list") return Say(Msg("--list must come first"));
        if (option == "--backtest") {
            // Moving --backtest first would only bring the next mistake.
            const bool explained = std::find(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(first),
                                             "--explain") != args.begin() + static_cast<std::ptrdiff_t>(first);
            return Say(explained ? Msg("--explain does not go with --backtest") : Msg("--backtest must come first"));
        }
        if (option == "--json") return Say(Msg("--json works only after --backtest or --list"));
        if (option == "--as-is") return Say(Msg("--as-is works only after --backtest or --list"));
        if (option == "--chart") return Say(Msg("{1} works only after --backtest", option));
        if (option == "--help" || option == "-h" || option == "--version") return Say(Msg("{1} goes alone", option));
        return Say(Msg("unknown option {1}", backtest::Shown(option)));
    }
    // Two entries are needed for each day. Any other count is named in the message, with 1 worded
    // alone; no arguments at all give "0 values given".
    const std::size_t given = args.size() - first;
    if (given == 2 * forecast::kDays) return "";
    if (given == 1) return Say(Msg("1 value given; the forecast takes six: CLOSE0 VOLUME0 CLOSE1 VOLUME1 CLOSE2 VOLUME2"));
    return Say(Msg("{1} values given; the forecast takes six: CLOSE0 VOLUME0 CLOSE1 VOLUME1 CLOSE2 VOLUME2",
                   std::to_string(given)));
}

// An entry left as typed (too large to read) may hold anything: it is shown
// as a message shows a name, so that the first line keeps six fields and
// nothing raw reaches the terminal.
std::string OneField(const std::string& text) { return backtest::Shown(text); }

std::string RuleLines(const forecast::HeldRules& rules) {
    std::string lines;
    for (std::size_t rule = 0; rule < rules.held.size(); ++rule) {
        if (!rules.held[rule]) continue;
        // Each held rule becomes one line of its label with its 1-based number, its weight and its
        // meaning, separated by tabs. held and kRules share indexes.
        lines += "規則" + std::to_string(rule + 1) + '\t' + forecast::WeightText(forecast::kRules[rule].weight) + '\t';
        lines.append(forecast::kRules[rule].meaning) += '\n';
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    // Called first of all, so that a standard stream closed at start is held before anything opens
    // a file.
    PrepareStandardStreams();
    const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    const std::vector<std::string_view> args(arguments.begin(), arguments.end());
    // Help and version are recognized only as the sole argument. Given first with other arguments,
    // they reach ForecastMistake, which says they go alone.
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        return WriteStandardOutput(Usage()) ? 0 : 3;
    }
    if (args.size() == 1 && args[0] == "--version") {
        // YOTSUBANE_VERSION must be a string literal, as it is joined to the literals beside it at
        // compile time.
        return WriteStandardOutput("yotsubane-forecast " YOTSUBANE_VERSION "\n") ? 0 : 3;
    }
    // --backtest and --list count only as the first argument. The rest goes to
    // ParseBacktestOptions, which gives either options to run or the one-line mistake.
    if (!args.empty() && (args[0] == "--backtest" || args[0] == "--list")) {
        const ParsedBacktestOptions parsed = ParseBacktestOptions({args.begin() + 1, args.end()}, args[0] == "--list");
        if (const auto* options = std::get_if<BacktestOptions>(&parsed)) return RunBacktestCommand(*options);
        return UsageError(std::get<std::string>(parsed));
    }
    bool explain = false;
    std::size_t first = 0;
    // --explain is taken only as the first argument, and -- only right after it or first. So
    // --explain -- -5 1 ... takes -5 as day 0's close.
    if (first < args.size() && args[first] == "--explain") {
        explain = true;
        ++first;
    }
    if (first < args.size() && args[first] == "--") ++first;
    if (const std::string mistake = ForecastMistake(args, first); !mistake.empty()) return UsageError(mistake);

    // The arguments follow the window's keyboard order: close, then volume, day by day.
    forecast::ForecastEntries entries;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        // Example: with first 0, arguments 0 and 1 are day 0's close and volume, and arguments 2
        // and 3 are day 1's.
        entries.owarine[day] = args[first + 2 * day];
        entries.dekidaka[day] = args[first + 2 * day + 1];
    }
    const forecast::ForecastResult result = forecast::RunForecast(entries);

    // The entries are echoed on one line, tab-separated with a newline after the last. Then come
    // the result's text and, when --explain was given, the held rules.
    std::string out;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        out += OneField(entries.owarine[day]) + '\t' + OneField(entries.dekidaka[day]);
        out += day + 1 < forecast::kDays ? '\t' : '\n';
    }
    out.append(result.text) += '\n';
    if (explain) out += RuleLines(result.rules);
    // A failed write exits 3 even when a verdict was made; otherwise exit 1 marks entries that
    // gave no verdict.
    if (!WriteStandardOutput(out)) return 3;
    return result.has_verdict ? 0 : 1;
}
