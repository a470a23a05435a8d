#pragma once

// What every output of the backtest must be, whatever the input: checks the
// fuzzers share. A broken property aborts, which libFuzzer reports.

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include <expat.h>

namespace fuzz_properties {

inline void Require(bool property) {
    if (!property) std::abort();
}

inline bool WellFormedXml(const std::string& document) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    const bool parsed = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

// Every line of a text report begins with one of its labels, holds nothing
// a terminal would act on, and a ファイル line has a file, a code and a name
// at the most, whatever they hold.
inline void CheckReportLines(const std::string& text) {
    static constexpr std::string_view kLabels[] = {"判定\t", "明日は", "期間\t", "株式分割\t", "行の間隔\t", "的中\t", "的中の幅\t", "常に上げ\t",
                                                   "前日と同じ向き\t", "偶然\t", "値動き\t", "最新の予想\t",
                                                   "ファイル\t", "合計\n", "偶然5%未満\t", "見立て\t"};
    Require(text.empty() || text.back() == '\n');
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line(text.data() + at, end + 1 - at);
        at = end + 1;
        Require(std::any_of(std::begin(kLabels), std::end(kLabels), [&](auto label) { return line.starts_with(label); }));
        Require(line.find('\x1b') == std::string_view::npos && line.find('\r') == std::string_view::npos);
        if (line.starts_with("ファイル\t")) Require(std::count(line.begin(), line.end(), '\t') <= 3);
    }
}

}  // namespace fuzz_properties
