#include "price_files/cells.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "forecast/forecast.h"
#include "price_files/text_encoding.h"

namespace backtest {
namespace {

bool SameInAnyCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// The name without what exports add after it: a unit in brackets, marks.
std::string_view WithoutUnitOrMark(std::string_view name) {
    for (;;) {
        name = WithoutBlanks(name);
        if (name.ends_with('*')) {
            name.remove_suffix(1);
        } else if (name.ends_with("＊")) {
            name.remove_suffix(3);
        } else if (name.ends_with(')') && name.find('(') != std::string_view::npos && name.find('(') > 0) {
            name = name.substr(0, name.rfind('('));
        } else if (name.ends_with("）") && name.find("（") != std::string_view::npos && name.find("（") > 0) {
            name = name.substr(0, name.rfind("（"));
        } else {
            return name;
        }
    }
}

// Takes `what` off the front of `text`, and the blanks after it.
bool Take(std::string_view& text, std::string_view what) {
    if (!text.starts_with(what)) return false;
    text = WithoutBlanks(text.substr(what.size()));
    return true;
}

// The power of ten a multiplier stands for, taken off the front of `rest`.
int TakeMultiplier(std::string_view& rest) {
    // 千, 万 and 億 are the number reader's own, as in the window's entries.
    static constexpr std::pair<std::string_view, int> kMultipliers[] = {{"K", 3}, {"k", 3}, {"M", 6}, {"B", 9}};
    for (const auto& [name, power] : kMultipliers) {
        if (Take(rest, name)) return power;
    }
    return 0;
}

// `value` times 10^power, rounded once: the shortest text of the value with
// the power added to its exponent, read back.
double Shifted(double value, int power) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const std::string_view shortest(text, static_cast<std::size_t>(written.ptr - text));
    const std::size_t e = shortest.find('e');
    int exponent = 0;
    std::from_chars(shortest.data() + e + (shortest[e + 1] == '+' ? 2 : 1), shortest.data() + shortest.size(), exponent);
    const std::string shifted = std::string(shortest.substr(0, e)) + 'e' + std::to_string(exponent + power);
    double result = 0;
    const auto read = std::from_chars(shifted.data(), shifted.data() + shifted.size(), result);
    if (read.ec == std::errc::result_out_of_range) return HUGE_VAL;
    return result;
}

}  // namespace

bool ColumnNameIs(std::string_view name, std::span<const std::string_view> wanted) {
    name = WithoutUnitOrMark(name);
    return std::any_of(wanted.begin(), wanted.end(), [name](std::string_view candidate) {
        return SameInAnyCase(name, candidate);
    });
}

bool IsNoTrade(std::string_view close) {
    // No mark starts with a digit, and most closes do.
    if (!close.empty() && close.front() >= '0' && close.front() <= '9') return false;
    close = WithoutBlanks(close);
    static constexpr std::string_view kMarks[] = {"", "-", "--", "―", "null", "n/a", "#n/a"};
    return std::any_of(std::begin(kMarks), std::end(kMarks), [close](std::string_view mark) {
        return SameInAnyCase(close, mark);
    });
}

CellNumber ReadCellNumber(std::string_view cell) {
    const forecast::NumberPrefix number = forecast::ReadNumberPrefix(cell);
    if (number.end == 0) return {CellNumber::Fault::kNotANumber};
    if (number.end == cell.size() && number.value) return {CellNumber::Fault::kNone, *number.value};
    std::string_view rest = WithoutBlanks(cell.substr(number.end));
    const int power = TakeMultiplier(rest);
    if (!Take(rest, "円")) Take(rest, "株");
    if (!rest.empty() && !forecast::IsBlank(rest)) return {CellNumber::Fault::kNotANumber};
    if (!number.value) return {CellNumber::Fault::kTooLarge};
    if (power == 0) return {CellNumber::Fault::kNone, *number.value};
    const double value = Shifted(*number.value, power);
    if (!std::isfinite(value)) return {CellNumber::Fault::kTooLarge};
    return {CellNumber::Fault::kNone, value};
}

}  // namespace backtest
