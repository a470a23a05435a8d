// yotsubane-forecast --backtest as people run it, through the program's own
// code: its options, several files (one of them named twice, when the input
// asks), joining by code, the report or the JSON, and the picture, with the
// files and outputs in memory (tmpfs and memfd). The input's first byte
// chooses the options; the rest is cut into files at kFileBreak.
//
// Properties checked on every input:
// - the report is exactly what a straight reading gives: each file read whole
//   from memory, joined by code as several files are, written by the report
//   writer; the exit status is 3 exactly when something could not be read;
// - every line of the report has its label, the JSON parses and holds as many
//   reports, the picture is well-formed XML;
// - every line on standard error is one of the program's, and holds nothing
//   a terminal would act on;
// - a usage error (an option made of input bytes) is two lines and reads no
//   file;
// - --list of a folder of the files (and a FIFO, when the input asks) ends,
//   and lists each stock with the counts its file gives read alone; the FIFO
//   is a fault that holds nothing up.

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/backtest_command.h"
#include "fuzz/properties.h"
#include "messages/language.h"
#include "price_files/joined_stocks.h"
#include "price_files/price_file.h"
#include "reports/report_json.h"
#include "reports/report_text.h"

namespace {

using fuzz_properties::CheckReportLines;
using fuzz_properties::Require;
using fuzz_properties::WellFormedXml;

constexpr std::string_view kFileBreak = "\n--8<--\n";

// The input's first byte.
struct Choice {
    bool json;
    bool chart;
    bool name_twice;    // the first file named again at the end; with list, a FIFO in the folder
    bool extra_option;  // an option made of the first file's first bytes, before the files
    std::size_t most_files;
    bool list;  // --list of a folder of the files
};

Choice ChoiceOf(unsigned char byte) {
    return {(byte & 1) != 0, (byte & 2) != 0, (byte & 4) != 0, (byte & 8) != 0,
            static_cast<std::size_t>(1 + (byte >> 4) % 4), (byte & 0x40) != 0};
}

std::vector<std::string_view> FilesOf(std::string_view data, std::size_t most) {
    std::vector<std::string_view> files;
    while (files.size() + 1 < most) {
        const std::size_t cut = data.find(kFileBreak);
        if (cut == std::string_view::npos) break;
        files.push_back(data.substr(0, cut));
        data.remove_prefix(cut + kFileBreak.size());
    }
    files.push_back(data);
    return files;
}

// A folder in memory of this process's own, gone when the process ends.
const std::string& Folder() {
    struct Owned {
        std::string name = "/dev/shm/yotsubane_command_fuzz_" + std::to_string(getpid());
        Owned() { std::filesystem::create_directories(name); }
        ~Owned() {
            std::error_code ignored;
            std::filesystem::remove_all(name, ignored);
        }
    };
    static const Owned folder;
    return folder.name;
}

std::string Contents(int fd) {
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buffer[1 << 16];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The command run in this process, its standard output and error caught in
// memory files; `args` as after --backtest, or after --list.
Outcome RunCommand(const std::vector<std::string>& args, bool list = false) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = memfd_create("out", 0), err = memfd_create("err", 0);
    const int saved_out = dup(1), saved_err = dup(2);
    dup2(out, 1);
    dup2(err, 2);
    const ParsedBacktestOptions parsed = ParseBacktestOptions({args.begin(), args.end()}, list);
    int status = 2;
    if (const auto* options = std::get_if<BacktestOptions>(&parsed)) {
        status = RunBacktestCommand(*options);
    } else {
        std::fputs(messages::UsageErrorLines("yotsubane-forecast", std::get<std::string>(parsed)).c_str(), stderr);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    Outcome outcome{status, Contents(out), Contents(err)};
    close(out);
    close(err);
    return outcome;
}

struct Straight {
    std::vector<backtest::NamedReport> reports;
    bool failed = false;
};

// What the files give read whole from memory, as the command joins them.
Straight StraightReading(const std::vector<std::string>& names, const std::vector<std::string_view>& files) {
    using Keep = backtest::PriceFileReader::Keep;
    Straight straight;
    const bool joined = files.size() > 1;
    backtest::JoinedStocks joining;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::vector<backtest::Stock> stocks;
        try {
            stocks = backtest::ReadPriceFile(files[i], std::max<std::size_t>(files[i].size(), 1),
                                             joined ? Keep::kDaysToJoin : Keep::kDays);
        } catch (const backtest::PriceFileError&) {
            straight.failed = true;
            continue;
        }
        if (joined) {
            joining.Add(names[i], std::move(stocks));
            continue;
        }
        for (backtest::Stock& stock : stocks) {
            straight.failed = straight.failed || stock.fault != nullptr;
            if (!stock.fault) {
                straight.reports.push_back({.file = names[i], .code = stock.code, .report = stock.report,
                                            .name = stock.name, .titled = stock.titled});
            }
        }
    }
    if (!joined) return straight;
    for (backtest::JoinedStocks::Joined& stock : joining.Finish()) {
        straight.failed = straight.failed || stock.fault.has_value();
        if (!stock.fault) {
            straight.reports.push_back({.file = stock.file, .code = stock.stock.code, .report = stock.stock.report,
                                        .name = stock.stock.name, .titled = stock.stock.titled});
        }
    }
    return straight;
}

void CheckErrorLines(const std::string& err) {
    Require(err.empty() || err.back() == '\n');
    for (std::size_t at = 0; at < err.size();) {
        const std::size_t end = err.find('\n', at);
        const std::string_view line(err.data() + at, end - at);
        at = end + 1;
        Require(line.starts_with("yotsubane-forecast: ") || line.starts_with("Try 'yotsubane-forecast --help'"));
        Require(line.find('\x1b') == std::string_view::npos && line.find('\r') == std::string_view::npos);
    }
}

// --list of a folder holding the files, and a FIFO nobody writes to where
// the choice asks: the list ends, a stock a row in the folder's order with
// the counts its file gives read alone, and the FIFO is a fault.
void CheckList(const Choice& choice, const std::vector<std::string_view>& files) {
    const std::string folder = Folder() + "/list";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::ofstream(folder + "/" + std::to_string(i) + ".csv", std::ios::binary)
            .write(files[i].data(), static_cast<std::streamsize>(files[i].size()));
    }
    if (choice.name_twice) Require(mkfifo((folder + "/fifo.csv").c_str(), 0600) == 0);
    const Outcome outcome = RunCommand({"--json", folder}, true);
    CheckErrorLines(outcome.err);
    nlohmann::json expected = nlohmann::json::array();
    bool failed = choice.name_twice;
    for (const std::string_view file : files) {
        try {
            for (const backtest::Stock& stock : backtest::ReadPriceFile(file, std::max<std::size_t>(file.size(), 1))) {
                failed = failed || stock.fault != nullptr;
                if (!stock.fault) expected.push_back({stock.code ? nlohmann::json(*stock.code) : nlohmann::json(nullptr),
                                                      stock.report.hits, stock.report.called});
            }
        } catch (const backtest::PriceFileError&) {
            failed = true;
        }
    }
    Require(outcome.status == (failed ? 3 : 0));
    nlohmann::json listed = nlohmann::json::array();
    for (const nlohmann::json& row : nlohmann::json::parse(outcome.out)) {
        listed.push_back({row["code"], row["hits"], row["called"]});
    }
    Require(listed == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Choice choice = ChoiceOf(data[0]);
    const std::vector<std::string_view> files =
        FilesOf({reinterpret_cast<const char*>(data) + 1, size - 1}, choice.most_files);
    if (choice.list) {
        CheckList(choice, files);
        return 0;
    }

    std::vector<std::string> names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        names.push_back(Folder() + "/" + std::to_string(i) + ".csv");
        std::ofstream(names.back(), std::ios::binary).write(files[i].data(), static_cast<std::streamsize>(files[i].size()));
    }
    const std::string chart = Folder() + "/chart.svg";
    unlink(chart.c_str());

    std::vector<std::string> args;
    if (choice.json) args.push_back("--json");
    if (choice.chart) args.insert(args.end(), {"--chart", chart});
    std::string extra;
    if (choice.extra_option) {
        extra = "--" + std::string(files[0].substr(0, std::min<std::size_t>(files[0].find('\n'), 24)));
        args.push_back(extra);
    }
    const bool json = choice.json || extra == "--json";
    args.insert(args.end(), names.begin(), names.end());
    if (choice.name_twice) args.push_back(names[0]);

    const Outcome outcome = RunCommand(args);
    CheckErrorLines(outcome.err);
    if (outcome.status == 2) {
        // Only the option made of input bytes can be a mistake.
        Require(choice.extra_option && outcome.out.empty());
        Require(std::count(outcome.err.begin(), outcome.err.end(), '\n') == 2);
        return 0;
    }
    const Straight straight = StraightReading(names, files);
    Require(outcome.status == (straight.failed ? 3 : 0));
    if (json) {
        const nlohmann::json document = nlohmann::json::parse(outcome.out);
        const nlohmann::json expected = nlohmann::json::parse(backtest::JsonReports(straight.reports, {}));
        Require(document["reports"] == expected["reports"]);
        Require(document.contains("pooled") == expected.contains("pooled"));
        if (expected.contains("pooled")) Require(document["pooled"] == expected["pooled"]);
    } else {
        CheckReportLines(outcome.out);
        Require(outcome.out == backtest::FormatReports(straight.reports));
    }
    std::ifstream picture(chart, std::ios::binary);
    if (choice.chart && !straight.reports.empty()) {
        Require(picture.good());
        Require(WellFormedXml({std::istreambuf_iterator<char>(picture), {}}));
    }
    return 0;
}
