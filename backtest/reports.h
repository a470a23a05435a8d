#pragma once

// The reports of a backtest over many files and stocks, as people and
// scripts read them: tab-separated lines, or one JSON document, written as
// each report is made so that a whole market never has to be held at once.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backtest.h"

namespace backtest {

struct NamedReport {
    std::string file;
    std::optional<std::string> code;  // none for a file without a code column
    Report report;
    std::string name;  // the stock's, from a name column; empty without
};

// A file, or one stock of a file, that could not be backtested.
struct NamedFault {
    std::string file;
    std::optional<std::string> code;
    std::size_t line;  // 0: no line
    messages::Message what;  // the JSON's "fault" is its English, for scripts
};

// A fault as one line says it, in `language`: "FILE:LINE: code CODE: WHAT",
// the file's name cut to its last 40 characters ("standard input" for "-"),
// without the line or the code where there is none.
std::string FaultText(const NamedFault& fault, messages::Language language);

// The reports added up, as Pool does.
Report PoolOf(const std::vector<NamedReport>& reports);

// How many reports had a chance below 5 %, of those that called any day.
struct ChanceCount {
    int below = 0;
    int of = 0;
    double expected() const { return 0.05 * of; }
    void Add(const Report& report);
};
ChanceCount CountChancesBelow5Percent(const std::vector<NamedReport>& reports);

// Text: one file without a code column gives its report alone, as it always
// did. Else each report comes under 「ファイル	NAME[	CODE]」, with the stock's
// name as a fourth field when it has one (after an empty code without), and with more
// than one the pooled report under 「合計」, then 「偶然5%未満	K	M	E」. Names
// and codes are shown as Shown has them (a file name by its end), so that a
// report line is always one line.
//
// JSON: one document with "reports", then "pooled" when there are several,
// then "faults". Ratios are fractions from 0 to 1, and null when nothing was
// called or they cannot be computed; dates YYYY-MM-DD, verdicts their
// Japanese texts; names and codes whole, with bytes that are not UTF-8 as
// U+FFFD.
class ReportWriter {
public:
    enum class Format { kText, kJson };
    // Takes each piece of the output as it is ready; may throw, which ends
    // the writing.
    using Out = std::function<void(std::string_view)>;

    ReportWriter(Format format, Out out);
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;
    void Add(const NamedReport& named);
    void AddFault(const NamedFault& fault);  // kept for the JSON's "faults"
    void Finish();

    std::size_t report_count() const { return reports_; }

private:
    void Write(const NamedReport& named);

    Format format_;
    Out out_;
    std::size_t reports_ = 0;
    std::optional<NamedReport> first_;  // held until it is known whether it stands alone
    Report pooled_;
    ChanceCount count_;
    std::vector<NamedFault> faults_;
    struct Document;
    std::unique_ptr<Document> document_;  // one report's JSON, filled again for each
};

// The whole output at once, for a few reports.
std::string FormatReports(const std::vector<NamedReport>& reports);
std::string JsonReports(const std::vector<NamedReport>& reports, const std::vector<NamedFault>& faults);

}  // namespace backtest
