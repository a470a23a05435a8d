#pragma once

// The reports of a backtest over many files and stocks, written as each is
// made so that a whole market never has to be held at once: the pooling
// every format shares. report_text.h, report_json.h and stock_list.h give
// the formats.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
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
};

// The reports added up, as AddToPool does.
Report PoolOf(const std::vector<NamedReport>& reports);
ChanceCount CountChancesBelow5Percent(const std::vector<NamedReport>& reports);

class ReportWriter {
public:
    // Takes each piece of the output as it is ready; may throw, which ends
    // the writing.
    using Out = std::function<void(std::string_view)>;

    virtual ~ReportWriter() = default;
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    void Add(const NamedReport& named);
    // A fault, for the formats that list them (the JSON's "faults").
    virtual void AddFault(const NamedFault& fault) = 0;
    virtual void Finish() = 0;

    std::size_t report_count() const { return reports_; }

protected:
    explicit ReportWriter(Out out) : out_(std::move(out)) {}
    // The next report, after the ones before it: report_count() of them.
    virtual void Take(const NamedReport& named) = 0;

    Out out_;
    Report pooled_;
    ChanceCount count_;

private:
    std::size_t reports_ = 0;
};

}  // namespace backtest
