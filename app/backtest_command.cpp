#include "app/backtest_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "app/console.h"
#include "files/files.h"
#include "messages/language.h"
#include "price_files/fault_text.h"
#include "price_files/joined_stocks.h"
#include "price_files/price_file.h"
#include "price_files/price_folder.h"
#include "price_files/shown_text.h"
#include "price_files/stock_title.h"
#include "price_files/text_encoding.h"
#include "reports/chart.h"
#include "reports/report_json.h"
#include "reports/report_text.h"
#include "reports/report_writer.h"
#include "reports/stock_list.h"

namespace {

using backtest::NamedFault;
using backtest::NamedReport;
using messages::Msg;
using messages::Say;

// Standard output failed, with this errno.
struct OutputFailed {
    int error;
};

void WriteOrThrow(std::string_view text) {
    errno = 0;
    if (!Write(stdout, text)) throw OutputFailed{errno};
}

std::string FaultLine(const NamedFault& fault) {
    return "yotsubane-forecast: " + backtest::FaultText(fault, messages::UserLanguage()) + "\n";
}

// The run as it goes: each stock's report is kept, to be written once every
// stock is read (a stock is judged together with the others), and what the
// picture needs besides.
class Run {
public:
    explicit Run(const BacktestOptions& options) : options_(options) {
        // Several files are joined by code: a market one file a day. A list
        // is of the stocks each file holds.
        if (options.files.size() > 1 && !options.list) joined_.emplace(Splits());
        if (options.chart != "-") writer_ = WriterOf(options);
    }

    void ReadFile(const std::string& file) {
        if (file == "-" && StandardInputWasClosed()) {
            Fault({file, std::nullopt, 0, Msg("it is closed")});
            return;
        }
        if (file != "-" && IsFolder(file)) {
            Fault({file, std::nullopt, 0, backtest::IsAFolder()});
            return;
        }
        std::FILE* stream = file == "-" ? BinaryStdin() : OpenForReading(file);
        if (stream == nullptr) {
            Fault({file, std::nullopt, 0, backtest::CannotBeRead(errno)});
            return;
        }
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closed_at_return(stream == stdin ? nullptr : stream,
                                                                               std::fclose);
        try {
            std::vector<backtest::Stock> stocks = backtest::ReadPriceFile(stream, Keeping(file), 4, Splits());
            if (file != "-") backtest::NameByFile(stocks, FileNameOf(file));
            if (joined_) {
                joined_->Add(file, std::move(stocks));
                return;
            }
            // Reserved, so that a market's reports are not held twice as the vector grows.
            if (reports_.size() + stocks.size() > reports_.capacity()) {
                reports_.reserve(std::max(reports_.size() + stocks.size(), 2 * reports_.capacity()));
            }
            for (backtest::Stock& stock : stocks) Add(file, stock);
        } catch (const backtest::PriceFileError& error) {
            Fault({file, std::nullopt, error.line(), error.message()});
        } catch (const std::bad_alloc&) {
            // What the file took is free again as the fault unwinds: the next files may fit.
            Fault({file, std::nullopt, 0, Msg("out of memory")});
        }
    }

    // The pooled report and the JSON's end, then the picture.
    int Finish() {
        if (joined_) {
            for (backtest::JoinedStocks::Joined& joined : joined_->Finish()) {
                if (joined.fault) {
                    Fault(*joined.fault);
                } else {
                    Add(joined.file, joined.stock);
                }
            }
        }
        if (writer_) writer_->Write(reports_);
        if (!FlushStandardOutput()) return 3;
        if (options_.chart && !reports_.empty() && !WriteChart()) failed_ = true;
        return failed_ ? 3 : 0;
    }

private:
    static std::unique_ptr<backtest::ReportWriter> WriterOf(const BacktestOptions& options) {
        if (options.list) return options.json ? backtest::MakeJsonListWriter(WriteOrThrow) : backtest::MakeTextListWriter(WriteOrThrow);
        return options.json ? backtest::MakeJsonReportWriter(WriteOrThrow) : backtest::MakeTextReportWriter(WriteOrThrow);
    }

    backtest::Splits Splits() const { return options_.as_is ? backtest::Splits::kAsIs : backtest::Splits::kTaken; }

    // Only the picture of a single stock needs its days, and it is known to
    // be single only at the end: a file's days are read again then, so that
    // a market drawn as dots costs what its report costs. Standard input
    // cannot be read again, and keeps them.
    backtest::PriceFileReader::Keep Keeping(const std::string& file) const {
        using Keep = backtest::PriceFileReader::Keep;
        if (joined_) return Keep::kDaysToJoin;
        if (options_.list) return Keep::kLastDays;
        return options_.chart && file == "-" ? Keep::kDays : Keep::kReportsOnly;
    }

    // The days of the one stock drawn, read again from its file.
    bool ReadDaysAgain() {
        const NamedReport& drawn = reports_.front();
        std::FILE* stream = OpenForReading(drawn.file);
        if (stream == nullptr) {
            Fault({drawn.file, std::nullopt, 0, backtest::CannotBeRead(errno)});
            return false;
        }
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closed_at_return(stream, std::fclose);
        try {
            std::vector<backtest::Stock> stocks =
                backtest::ReadPriceFile(stream, backtest::PriceFileReader::Keep::kDays, 4, Splits());
            backtest::NameByFile(stocks, FileNameOf(drawn.file));
            for (backtest::Stock& stock : stocks) {
                if (stock.code == drawn.code && !stock.fault) first_days_ = std::move(stock.days);
            }
        } catch (const backtest::PriceFileError& error) {
            Fault({drawn.file, std::nullopt, error.line(), error.message()});
            return false;
        } catch (const std::bad_alloc&) {
            Fault({drawn.file, std::nullopt, 0, Msg("out of memory")});
            return false;
        }
        return true;
    }

    void Add(const std::string& file, backtest::Stock& stock) {
        if (stock.fault) {
            Fault({file, stock.code, stock.fault->line(), stock.fault->message()});
            return;
        }
        NamedReport named{.file = file,
                           .code = stock.code,
                           .report = std::move(stock.report),
                           .name = stock.name,
                           .close = stock.days.empty() ? 0.0 : stock.days.back().close,
                           .titled = stock.titled};
        reports_.push_back(std::move(named));
        // A list is drawn as its stocks' marks, which need no days.
        if (!options_.chart || options_.list) return;
        // One stock is drawn day by day; of many, only their reports.
        if (reports_.size() == 1) {
            first_days_ = std::move(stock.days);
        } else {
            first_days_ = backtest::TradingDays();
        }
    }

    void Fault(const NamedFault& fault) {
        Write(stderr, FaultLine(fault));
        if (writer_) writer_->AddFault(fault);
        failed_ = true;
    }

    bool WriteChart() {
        if (!options_.list && reports_.size() == 1 && first_days_.empty() && reports_.front().file != "-" &&
            !ReadDaysAgain()) {
            return false;
        }
        const auto draw = [&](const backtest::ChartOut& out) {
            if (options_.list) {
                // Judged together, as the list's labels are.
                std::vector<const backtest::Report*> judged;
                for (const NamedReport& named : reports_) judged.push_back(&named.report);
                const std::vector<backtest::Chances> chances = backtest::ChancesTogether(judged);
                backtest::ManyStocksChart(reports_, out, &chances);
            } else if (reports_.size() == 1) {
                backtest::StockChart(reports_.front(), first_days_, out, Splits());
            } else {
                backtest::ManyStocksChart(reports_, out);
            }
        };
        if (*options_.chart == "-") {
            draw(WriteOrThrow);
            return FlushStandardOutput();
        }
        if (KindOf(*options_.chart) == FileKind::kStream) return WriteChartToStream(draw);
        ReplacingFile file(*options_.chart);
        draw([&file](std::string_view piece) { file.Write(piece); });
        if (file.Commit()) return true;
        return ChartNotWritten(file.error());
    }

    // Into a FIFO or a device as it comes: a temporary file renamed over it
    // would take its place, and its reader would get nothing.
    template <typename Draw>
    bool WriteChartToStream(const Draw& draw) {
        errno = 0;
        std::FILE* stream = OpenStreamForWriting(*options_.chart);
        if (stream == nullptr) return ChartNotWritten(errno);
        int error = 0;
        draw([&](std::string_view piece) {
            if (error == 0 && std::fwrite(piece.data(), 1, piece.size(), stream) != piece.size()) error = errno;
        });
        if (std::fflush(stream) != 0 && error == 0) error = errno;
        if (std::fclose(stream) != 0 && error == 0) error = errno;
        return error == 0 || ChartNotWritten(error);
    }

    bool ChartNotWritten(int error) {
        Write(stderr, "yotsubane-forecast: " + backtest::ShownPath(*options_.chart) + ": " +
                          Say(Msg("cannot be written: {1}", messages::SystemError(error))) + "\n");
        return false;
    }

    const BacktestOptions& options_;
    std::unique_ptr<backtest::ReportWriter> writer_;  // none when the picture takes standard output
    std::optional<backtest::JoinedStocks> joined_;
    std::vector<NamedReport> reports_;
    backtest::TradingDays first_days_;
    bool failed_ = false;
};

bool EndsWithSvg(std::string_view name) {
    if (name.size() < 4) return false;
    std::string end(name.substr(name.size() - 4));
    std::transform(end.begin(), end.end(), end.begin(), backtest::AsciiLower);
    return end == ".svg";
}

// Why the picture may not go where asked; empty when it may.
std::string ChartMistake(const BacktestOptions& options) {
    const std::string& chart = *options.chart;
    const std::string shown = backtest::ShownPath(chart);
    if (chart == "-") {
        return options.json ? Say(Msg("--chart - and --json would both write to standard output")) : "";
    }
    if (!EndsWithSvg(chart)) {
        return Say(Msg("--chart {1}: the picture's file name must end in .svg, or be - for standard output", shown));
    }
    if (KindOf(chart) == FileKind::kOther) {
        return Say(Msg("--chart {1}: that is a folder or another kind of file, which the picture cannot replace",
                       shown));
    }
    if (const int error = CannotMakeFileAt(chart); error != 0) {
        return Say(Msg("--chart {1}: the picture cannot be made there: {2}", shown, messages::SystemError(error)));
    }
    for (const std::string& file : options.files) {
        if (file == "-" ? IsStandardInput(chart) : SameFile(chart, file)) {
            return Say(Msg("--chart {1}: that is a file to be read, which the picture would replace", shown));
        }
    }
    return "";
}

// The files to read, each once: a file named twice (by a link, a second path
// or overlapping globs) would count its days twice and make the rules look
// better than chance. The user is told of each second name, and of each
// folder of a list that gives no file, which fails the run.
std::vector<std::string> FilesToRead(const BacktestOptions& options, bool& failed) {
    std::vector<std::string> files;
    for (const backtest::ListedFile& listed : backtest::FilesOfList(options.files, options.list)) {
        if (listed.fault) {
            failed = true;
            Write(stderr, FaultLine({listed.path, std::nullopt, 0, *listed.fault}));
        } else if (listed.first_name) {
            Write(stderr, "yotsubane-forecast: " +
                              Say(Msg("{1}: the same file as {2}, read once", backtest::ShownPath(listed.path),
                                      backtest::ShownPath(*listed.first_name))) +
                              "\n");
        } else {
            files.push_back(listed.path);
        }
    }
    return files;
}

}  // namespace

ParsedBacktestOptions ParseBacktestOptions(const std::vector<std::string_view>& args, bool list) {
    BacktestOptions options;
    options.list = list;
    bool files_only = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!files_only && args[i] == "--") {
            files_only = true;
        } else if (!files_only && args[i] == "--json") {
            options.json = true;
        } else if (!files_only && args[i] == "--as-is") {
            options.as_is = true;
        } else if (!files_only && args[i] == "--chart") {
            if (options.chart) return Say(Msg("--chart is given twice"));
            if (i + 1 == args.size()) {
                return Say(Msg("--chart needs the picture's file: FILE.svg, or - for standard output"));
            }
            options.chart = std::string(args[++i]);
        } else if (!files_only && args[i] == "--explain") {
            return Say(list ? Msg("--explain does not go with --list") : Msg("--explain does not go with --backtest"));
        } else if (!files_only && (args[i] == "--list" || args[i] == "--backtest")) {
            return Say(Msg("--backtest and --list go alone, first"));
        } else if (!files_only && args[i].size() > 1 && args[i].front() == '-') {
            return Say(Msg("unknown option {1}", backtest::Shown(args[i])));
        } else {
            options.files.emplace_back(args[i]);
        }
    }
    if (options.files.empty()) {
        return Say(list ? Msg("--list needs at least one price file or folder")
                        : Msg("--backtest needs at least one price file"));
    }
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        return Say(Msg("standard input (-) can be read only once"));
    }
    if (options.chart) {
        if (std::string mistake = ChartMistake(options); !mistake.empty()) return mistake;
    }
    return options;
}

int RunBacktestCommand(const BacktestOptions& given) {
    try {
        BacktestOptions options = given;
        if (options.json || options.chart == "-") StandardOutputIsData();
        bool failed = false;
        options.files = FilesToRead(given, failed);
        Run run(options);
        for (const std::string& file : options.files) run.ReadFile(file);
        const int status = run.Finish();
        return failed && status == 0 ? 3 : status;
    } catch (const OutputFailed& failure) {
        ReportStandardOutputFailure(failure.error);
        return 3;
    } catch (const std::bad_alloc&) {
        Write(stderr, "yotsubane-forecast: " + Say(Msg("out of memory")) + "\n");
        return 3;
    }
}
