#include "counting/exact_scale.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <system_error>

namespace backtest {
namespace {

// The shortest decimal of a finite double as its digits, no sign, and the
// power of ten after them: 1108.2 is 11082 and -1.
struct Decimal {
    std::uint64_t digits = 0;
    int exponent = 0;
};

bool DecimalOf(double value, Decimal& decimal) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
    if (error != std::errc()) return false;
    // d.ddddde±x
    const char* at = text;
    int after_point = -1;
    for (; at < end && *at != 'e'; ++at) {
        if (*at == '.') {
            after_point = 0;
            continue;
        }
        decimal.digits = decimal.digits * 10 + static_cast<std::uint64_t>(*at - '0');
        if (after_point >= 0) ++after_point;
    }
    int power = 0;
    if (at < end) std::from_chars(at + (at[1] == '+' ? 2 : 1), end, power);
    decimal.exponent = power - (after_point < 0 ? 0 : after_point);
    return true;
}

std::string Digits(unsigned __int128 whole) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
        whole /= 10;
    } while (whole != 0);
    return digits;
}

}  // namespace

double ScaledExactly(double value, std::uint32_t times, std::uint32_t over) {
    const double plain = value * times / over;
    Decimal decimal;
    if (!std::isfinite(value) || value == 0 || over == 0 || !DecimalOf(value, decimal)) return plain;
    // The exact quotient in decimal: its whole part, then as many digits as
    // a double could need, the last one rounded by what is left.
    const unsigned __int128 numerator = static_cast<unsigned __int128>(decimal.digits) * times;
    unsigned __int128 remainder = numerator % over;
    std::string digits = Digits(numerator / over);
    int exponent = decimal.exponent;
    for (int more = 0; remainder != 0 && more < 24; ++more) {
        remainder *= 10;
        digits += static_cast<char>('0' + static_cast<int>(remainder / over));
        remainder %= over;
        --exponent;
    }
    // Past 24 further digits a remainder only tells the last digit is not
    // exact: a sticky 1 keeps a tie from rounding as if it were one.
    if (remainder != 0) {
        digits += '1';
        --exponent;
    }
    const std::string text = (value < 0 ? "-" : "") + digits + 'e' + std::to_string(exponent);
    double scaled = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scaled);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(scaled)) return plain;
    return scaled;
}

}  // namespace backtest
