#include "price_files/stock_title.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

#include "price_files/dates.h"
#include "price_files/fields.h"
#include "price_files/text_encoding.h"

namespace backtest {
namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool DigitOrCapital(char c) { return Digit(c) || (c >= 'A' && c <= 'Z'); }
bool Alphanumeric(char c) { return DigitOrCapital(c) || (c >= 'a' && c <= 'z'); }

// Brackets a code is written in, as pairs: "任天堂（7974）", "[7203]".
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kBrackets = {{
    {"(", ")"}, {"（", "）"}, {"[", "]"}, {"【", "】"}, {"「", "」"},
}};
// What separates a code from its name.
constexpr std::string_view kSeparators[] = {" ", "\t", "_", "-", ".", ",", "\xE3\x80\x80" /* 　 */, "＿", "・", ":", "："};

std::string_view WithoutSeparators(std::string_view text) {
    for (bool cut = true; cut && !text.empty();) {
        cut = false;
        for (const std::string_view separator : kSeparators) {
            if (text.starts_with(separator)) text.remove_prefix(separator.size()), cut = true;
            if (text.ends_with(separator)) text.remove_suffix(separator.size()), cut = true;
        }
    }
    return text;
}

// A year or a date, which a file of one day's or one year's prices is named
// by: 2024, 20240105, 2024-01-05.
bool OnlyADate(std::string_view text) {
    text = WithoutSeparators(text);
    if (text.size() == 4 && (text.starts_with("19") || text.starts_with("20")) && Digit(text[2]) && Digit(text[3])) {
        return true;
    }
    return ReadDate(text).has_value();
}

// Whether the code at `at` is a year of a date written around it
// ("2024-01-05", "2024年1月").
bool PartOfADate(std::string_view text, std::size_t at) {
    const std::string_view code = text.substr(at, 4);
    if (!(code.starts_with("19") || code.starts_with("20")) || !Digit(code[2]) || !Digit(code[3])) return false;
    const std::string_view after = text.substr(at + 4);
    for (const std::string_view mark : {"-", "/", ".", "年"}) {
        if (after.starts_with(mark) && after.size() > mark.size() && Digit(after[mark.size()])) return true;
    }
    return false;
}

// The code's place in `text`, if it has one standing alone.
std::optional<std::size_t> CodeAt(std::string_view text) {
    for (std::size_t at = 0; at + 4 <= text.size(); ++at) {
        const bool alone = (at == 0 || !Alphanumeric(text[at - 1])) && (at + 4 == text.size() || !Alphanumeric(text[at + 4]));
        if (alone && text[at] >= '1' && text[at] <= '9' && DigitOrCapital(text[at + 1]) && Digit(text[at + 2]) &&
            DigitOrCapital(text[at + 3]) && !PartOfADate(text, at)) {
            return at;
        }
    }
    return std::nullopt;
}

// `text` without the longest of `labels` at its end (`at_end`) or start,
// in any case: "銘柄コード：" before a code, "銘柄名：" after it.
std::string_view WithoutLabel(std::string_view text, std::span<const std::string_view> labels, bool at_end) {
    std::size_t longest = 0;
    for (const std::string_view label : labels) {
        if (text.size() < label.size() || label.size() <= longest) continue;
        const std::string_view part = at_end ? text.substr(text.size() - label.size()) : text.substr(0, label.size());
        bool same = true;
        for (std::size_t i = 0; i < label.size() && same; ++i) same = AsciiLower(part[i]) == AsciiLower(label[i]);
        // A word of its own: "Names Inc" is a name.
        const std::string_view beside = at_end ? text.substr(0, text.size() - label.size()) : text.substr(label.size());
        const auto separates = [&](std::string_view separator) {
            return at_end ? beside.ends_with(separator) : beside.starts_with(separator);
        };
        const bool apart = beside.empty() || std::any_of(std::begin(kSeparators), std::end(kSeparators), separates);
        if (same && apart) longest = label.size();
    }
    if (longest == 0) return text;
    return WithoutSeparators(at_end ? text.substr(0, text.size() - longest) : text.substr(longest));
}

}  // namespace

std::optional<StockTitle> TitleOf(std::string_view text) {
    text = WithoutBlanks(text);
    if (OnlyADate(text)) return std::nullopt;
    const std::optional<std::size_t> at = CodeAt(text);
    if (!at) return std::nullopt;
    std::string_view before = text.substr(0, *at), after = text.substr(*at + 4);
    // A market's suffix: 6758.T, 7203.JP.
    if (after.starts_with('.')) {
        std::size_t letters = 1;
        while (letters < after.size() && after[letters] >= 'A' && after[letters] <= 'Z') ++letters;
        if (letters > 1 && letters <= 4 && (letters == after.size() || !Alphanumeric(after[letters]))) {
            after.remove_prefix(letters);
        }
    }
    // A name around a code in brackets reads on as one: "トヨタ（7203）の日足".
    bool bracketed = false;
    for (const auto& [open, close] : kBrackets) {
        if (before.ends_with(open) && after.starts_with(close)) {
            before.remove_suffix(open.size());
            after.remove_prefix(close.size());
            bracketed = true;
        }
    }
    // A broker's title line names its fields: the labels are no part of the name.
    before = WithoutLabel(WithoutSeparators(before), kCodeNames, true);
    after = WithoutLabel(WithoutSeparators(after), kNameNames, false);
    std::string name(before);
    if (!before.empty() && !after.empty() && !bracketed) name += ' ';
    name += after;
    if (OnlyADate(name)) name.clear();
    return StockTitle{std::string(text.substr(*at, 4)), std::move(name)};
}

void NameByFile(std::vector<Stock>& stocks, std::string_view file_name) {
    if (stocks.size() != 1 || stocks.front().code) return;
    const std::size_t dot = file_name.rfind('.');
    const std::optional<StockTitle> title = TitleOf(dot == std::string_view::npos ? file_name : file_name.substr(0, dot));
    if (!title) return;
    Stock& stock = stocks.front();
    stock.code = title->code;
    if (stock.name.empty()) stock.name = title->name;
    stock.titled = true;
}

}  // namespace backtest
