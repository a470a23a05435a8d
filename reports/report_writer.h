#pragma once

// The reports of a backtest over many files and stocks, written as each is
// made so that a whole market never has to be held at once: the pooling
// every format shares. report_text.h, report_json.h and stock_list.h give
// the formats.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "counting/report.h"
#include "counting/statistics.h"
#include "price_files/fault_text.h"

namespace backtest {

// Built by field names; a field left out takes its default.
struct NamedReport {
    std::string file{};
    std::optional<std::string> code{};  // none for a file without a code column
    Report report{};
    std::string name{};  // the stock's, from a name column; empty without
    double close = 0;  // the last day's, for a list of stocks
    bool titled = false;  // the code and name from the title line or file name (Stock::titled)
};

// The reports added up, as AddToPool does.
Report PoolOf(std::span<const NamedReport> reports);
ChanceCount CountChancesBelow5Percent(std::span<const NamedReport> reports);

// Each report's chances, judged together with the others (ChancesTogether).
std::vector<Chances> ChancesOf(std::span<const NamedReport> reports);

// Writes the reports of a backtest, or a list of stocks, once every stock
// is read: a stock's conclusion allows for the others judged with it
// (ChancesTogether), so none can be written before the last is known.
class ReportWriter {
public:
    // Takes each piece of the output as it is ready; may throw, which ends
    // the writing.
    using Out = std::function<void(std::string_view)>;

    virtual ~ReportWriter() = default;
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // A fault, for the formats that list them (the JSON's "faults"); every
    // fault comes before Write.
    virtual void AddFault(const NamedFault& fault) = 0;
    // Every report, each with its chances among them all, then the end.
    void Write(std::span<const NamedReport> reports);

protected:
    explicit ReportWriter(Out out) : out_(std::move(out)) {}
    // The report at `index` of report_count(), after those before it.
    virtual void Take(const NamedReport& named, const Chances& chances, std::size_t index) = 0;
    virtual void Finish() = 0;

    std::size_t report_count() const { return report_count_; }

    Out out_;
    Report pooled_;
    ChanceCount count_;

private:
    std::size_t report_count_ = 0;
};

}  // namespace backtest
