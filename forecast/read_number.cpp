#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "forecast/forecast.h"

namespace forecast {
namespace {

// One character of the text as the number reader sees it: its ASCII twin
// among the characters a number is made of ('\0' for any other character) and
// how many bytes it takes.
struct Symbol {
    char ascii;
    std::size_t width;
};

bool StartsWith(std::string_view text, std::size_t pos, std::string_view bytes) {
    return text.substr(pos, bytes.size()) == bytes;
}

// Full-width forms share the lead bytes EF BC or EF BD; their last byte tells
// them apart.
char FullWidthTwin(unsigned char lead2, unsigned char last) {
    if (lead2 == 0xBC) {
        if (last >= 0x90 && last <= 0x99) return static_cast<char>('0' + (last - 0x90));
        switch (last) {
            case 0x8B: return '+';
            case 0x8C: return ',';
            case 0x8D: return '-';
            case 0x8E: return '.';
            case 0xA5: return 'E';
            default: return '\0';
        }
    }
    if (lead2 == 0xBD && last == 0x85) return 'e';
    return '\0';
}

Symbol SymbolAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return {'\0', 0};
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) return {static_cast<char>(byte), 1};
    if (byte == 0xEF && pos + 2 < text.size()) {
        const char twin = FullWidthTwin(static_cast<unsigned char>(text[pos + 1]),
                                        static_cast<unsigned char>(text[pos + 2]));
        return {twin, twin == '\0' ? 1U : 3U};
    }
    if (StartsWith(text, pos, "\u2212")) return {'-', 3};
    return {'\0', 1};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            pos += 1;
        } else if (StartsWith(text, pos, "\u00A0")) {
            pos += 2;
        } else if (StartsWith(text, pos, "\u3000")) {
            pos += 3;
        } else {
            break;
        }
    }
    return pos;
}

// The number at the start of a text, rewritten in plain ASCII for
// std::from_chars: digits without leading zeros, '.', the exponent.
struct Scanned {
    bool negative = false;
    bool has_digits = false;
    std::string ascii;
    std::int64_t int_digits = 0;         // significant digits before the point
    std::int64_t fraction_zeros = 0;     // zeros right after the point
    std::int64_t exponent = 0;           // saturated far beyond the double range
    int multiplier = 0;                  // the power of ten of 千, 万 or 億 after the number
    std::size_t end = 0;                 // bytes read, blanks included; 0 without digits
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text), pos_(SkipBlanks(text)) {}

    Scanned Scan() {
        if (Peek().ascii == '+' || Peek().ascii == '-') {
            out_.negative = Peek().ascii == '-';
            Advance();
        }
        SkipYenSign();
        ScanIntegerPart();
        ScanFraction();
        if (out_.has_digits) {
            ScanExponent();
            ScanMultiplier();
            out_.end = pos_;
        }
        return std::move(out_);
    }

private:
    Symbol Peek() const { return SymbolAt(text_, pos_); }
    void Advance() { pos_ += Peek().width; }

    // Prices are often typed with the currency in front: "¥1,200", "￥95".
    void SkipYenSign() {
        for (const std::string_view yen : {std::string_view("\u00A5"), std::string_view("\uFFE5")}) {
            if (StartsWith(text_, pos_, yen)) {
                pos_ += yen.size();
                return;
            }
        }
    }

    // A comma groups thousands only when exactly three digits follow it.
    bool AtGroupingComma() const {
        Symbol s = Peek();
        if (s.ascii != ',') return false;
        std::size_t pos = pos_ + s.width;
        for (int i = 0; i < 3; ++i) {
            s = SymbolAt(text_, pos);
            if (!IsDigit(s.ascii)) return false;
            pos += s.width;
        }
        return !IsDigit(SymbolAt(text_, pos).ascii);
    }

    void ScanIntegerPart() {
        while (true) {
            const char c = Peek().ascii;
            if (IsDigit(c)) {
                out_.has_digits = true;
                if (c != '0' || out_.int_digits > 0) {
                    out_.ascii.push_back(c);
                    ++out_.int_digits;
                }
                Advance();
            } else if (out_.has_digits && AtGroupingComma()) {
                Advance();
            } else {
                break;
            }
        }
        if (out_.int_digits == 0) out_.ascii.push_back('0');
    }

    void ScanFraction() {
        if (Peek().ascii != '.') return;
        Advance();
        out_.ascii.push_back('.');
        bool nonzero_seen = false;
        while (IsDigit(Peek().ascii)) {
            const char c = Peek().ascii;
            out_.has_digits = true;
            if (c != '0') nonzero_seen = true;
            if (!nonzero_seen) ++out_.fraction_zeros;
            out_.ascii.push_back(c);
            Advance();
        }
    }

    void ScanExponent() {
        const Symbol e = Peek();
        if (e.ascii != 'e' && e.ascii != 'E') return;
        std::size_t pos = pos_ + e.width;
        bool negative = false;
        Symbol s = SymbolAt(text_, pos);
        if (s.ascii == '+' || s.ascii == '-') {
            negative = s.ascii == '-';
            pos += s.width;
            s = SymbolAt(text_, pos);
        }
        if (!IsDigit(s.ascii)) return;  // "12e" and "12e+" end before the e
        out_.ascii.push_back('e');
        if (negative) out_.ascii.push_back('-');
        constexpr std::int64_t kSaturated = 1'000'000'000;
        std::int64_t exponent = 0;
        for (; IsDigit(s.ascii); s = SymbolAt(text_, pos)) {
            out_.ascii.push_back(s.ascii);
            exponent = std::min(kSaturated, exponent * 10 + (s.ascii - '0'));
            pos += s.width;
        }
        out_.exponent = negative ? -exponent : exponent;
        pos_ = pos;
    }

    // Japanese quote pages write large figures with a unit of their own:
    // "1,134万" is 11,340,000 and "1.2億" 120,000,000.
    void ScanMultiplier() {
        static constexpr std::pair<std::string_view, int> kMultipliers[] = {{"千", 3}, {"万", 4}, {"億", 8}};
        const std::size_t pos = pos_ + SkipBlanks(text_.substr(pos_));
        for (const auto& [name, power] : kMultipliers) {
            if (!StartsWith(text_, pos, name)) continue;
            out_.multiplier = power;
            pos_ = pos + name.size();
            return;
        }
    }

    std::string_view text_;
    std::size_t pos_;
    Scanned out_;
};

// The digits with a multiplier's power added to their exponent, so that the
// product is rounded once, from the exact decimal: "1.1千" is exactly 1100.
void ApplyMultiplier(Scanned& number) {
    if (number.multiplier == 0) return;
    const std::size_t e = number.ascii.find('e');
    number.exponent += number.multiplier;
    number.ascii = number.ascii.substr(0, e) + 'e' + std::to_string(number.exponent);
}

// std::from_chars reports both overflow and underflow as out of range; the
// decimal magnitude of the digits tells which of the two it was.
bool TooLarge(const Scanned& number) {
    const std::int64_t magnitude = number.int_digits > 0
                                       ? number.int_digits + number.exponent
                                       : number.exponent - number.fraction_zeros;
    return magnitude > 0;
}

constexpr double kExactPowersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kMostShortDigits = 15;
static_assert(std::size(kExactPowersOfTen) == kMostShortDigits + 1);

// A text that is only digits with perhaps a point and more digits, 15 digits
// at most, as nearly every cell of a price file is: its digits make an exact
// integer and its power of ten is exact, so one division rounds it exactly
// as std::from_chars does, at a fraction of the cost. None for anything else.
std::optional<double> ShortDecimal(std::string_view text) {
    // 15 digits and a point at the most; the digits are counted below.
    if (text.empty() || text.size() > kMostShortDigits + 1) return std::nullopt;
    std::uint64_t digits = 0;
    std::size_t at = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) digits = digits * 10 + static_cast<unsigned>(text[at] - '0');
    if (at == 0) return std::nullopt;
    std::size_t decimals = 0;
    if (at < text.size()) {
        if (text[at] != '.' || at + 1 == text.size()) return std::nullopt;
        for (++at; at < text.size() && IsDigit(text[at]); ++at, ++decimals) {
            digits = digits * 10 + static_cast<unsigned>(text[at] - '0');
        }
        if (at != text.size()) return std::nullopt;
    }
    if (text.size() - (decimals > 0 ? 1 : 0) > kMostShortDigits) return std::nullopt;
    return static_cast<double>(digits) / kExactPowersOfTen[decimals];
}

// Plain ASCII numbers, by far the most common entries, go straight to
// std::from_chars. Its grammar is ours for them as long as the text cannot
// be mistaken for inf or nan and nothing after the number could continue it:
// a grouping comma, an exponent in full-width digits, any non-ASCII form.
std::optional<NumberPrefix> ReadPlainNumber(std::string_view text) {
    if (const std::optional<double> exact = ShortDecimal(text)) return NumberPrefix{*exact, text.size()};
    const std::size_t start = SkipBlanks(text);
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const char* digits = first < last && *first == '-' ? first + 1 : first;
    if (digits == last || !(IsDigit(*digits) || *digits == '.')) return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc{}) return std::nullopt;
    if (end != last && (*end == ',' || *end == 'e' || *end == 'E' ||
                        static_cast<unsigned char>(*end) >= 0x80)) {
        return std::nullopt;
    }
    // Blanks, then perhaps 万: the scanner takes it from here.
    const std::size_t blanks = SkipBlanks(std::string_view(end, static_cast<std::size_t>(last - end)));
    if (blanks > 0 && end + blanks != last && static_cast<unsigned char>(end[blanks]) >= 0x80) return std::nullopt;
    // + 0.0 turns -0 into 0
    return NumberPrefix{value + 0.0, static_cast<std::size_t>(end - text.data())};
}

}  // namespace

NumberPrefix ReadNumberPrefix(std::string_view text) {
    if (const std::optional<NumberPrefix> plain = ReadPlainNumber(text)) return *plain;
    Scanned number = Scanner(text).Scan();
    if (!number.has_digits) return {0.0, 0};
    ApplyMultiplier(number);
    double value = 0.0;
    const char* first = number.ascii.data();
    const auto [end, error] = std::from_chars(first, first + number.ascii.size(), value);
    if (error == std::errc::result_out_of_range) {
        if (TooLarge(number)) return {std::nullopt, number.end};
        return {0.0, number.end};
    }
    return {(number.negative ? -value : value) + 0.0, number.end};  // + 0.0 turns -0 into 0
}

std::optional<double> ReadNumber(std::string_view text) { return ReadNumberPrefix(text).value; }

bool IsBlank(std::string_view text) { return SkipBlanks(text) == text.size(); }

}  // namespace forecast
