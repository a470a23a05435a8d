#pragma once

// The header names and the close and volume cells of price files, as
// brokers, quote sites and spreadsheets write them.

#include <span>
#include <string_view>

namespace backtest {

// Whether a header cell names one of `wanted`, in any case, blanks around it
// aside, and with a unit or a mark after it dropped: "終値(円)", "終値（円）",
// "Close*", "Close (JPY)" all name "close". "Adj Close" and "調整後終値" do
// not.
bool ColumnNameIs(std::string_view name, std::span<const std::string_view> wanted);

// Whether a close marks a day without trade: empty, "-", "--", "―", "null",
// "N/A" or "#N/A" (in any case), blanks around it aside.
bool IsNoTrade(std::string_view close);

// A close or volume cell: one number as forecast::ReadNumberPrefix reads it,
// then at the most a multiplier (千, 万, 億, K or k, M, B) and a unit (円,
// 株), with blanks around each: "3.4万" is 34000, "1.2M株" 1200000. The
// multiplier shifts the number's decimal point, so that "1.1千" is exactly
// what "1100" is.
struct CellNumber {
    enum class Fault { kNone, kNotANumber, kTooLarge } fault = Fault::kNone;
    double value = 0;
};
CellNumber ReadCellNumber(std::string_view cell);

}  // namespace backtest
