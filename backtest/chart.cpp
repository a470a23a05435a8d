/*
 * Draws backtests as SVG pictures. One picture shows a single stock's closes, with each called day
 * marked hit or miss and running hit ratios beneath. The other plots many stocks' hit ratios
 * against their number of called days inside a 95 % funnel. Each picture is built as strings from
 * small element helpers and streamed through Pieces to a ChartOut callback in chunks, so it need
 * not be held whole; the string-returning overloads gather those chunks. Any text placed in a
 * picture passes through Escaped, and prices are mapped through Between.
 */
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text_encoding.h"

namespace backtest {
namespace {

// Picture width in SVG units; plots run across from kLeft to kRight, leaving 30 units on the
// right.
constexpr double kWidth = 900;
constexpr double kLeft = 70;   // room for the axis labels
constexpr double kRight = 870;
constexpr const char* kHitColour = "#1b9e77";
constexpr const char* kMissColour = "#d95f02";

// Positions are always finite: whatever is not is never drawn.
std::string Number(double value) {
    char text[32];
    // One decimal keeps coordinates short, and AddPoint relies on this text to tell whether two x
    // values land on the same place.
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A price beside an axis, in at most 12 characters however large.
std::string AxisNumber(double value) {
    std::string text = Number(value);
    // For example, 123456789012.5 is 14 characters and becomes 1.235e+11 with %.4g.
    if (text.size() <= 12) return text;
    char short_text[32];
    std::snprintf(short_text, sizeof short_text, "%.4g", value);
    return short_text;
}

// The code point of the one UTF-8 character that `text` holds.
char32_t CodePoint(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
    // An ASCII character is its own code point.
    if (text.size() == 1) return byte(0);
    // The lead byte's payload bits depend on the length: 2 bytes keep 0x7F>>2 = 0x1F, 3 keep 0x0F,
    // 4 keep 0x07.
    char32_t point = byte(0) & (0x7F >> text.size());
    // Each following byte adds six bits; for example, E3 81 82 gives 0x3<<12 | 0x01<<6 | 0x02 =
    // U+3042.
    for (std::size_t i = 1; i < text.size(); ++i) point = point << 6 | (byte(i) & 0x3F);
    return point;
}

// The XML 1.0 Char production: surrogates, U+FFFE, U+FFFF and most controls fall outside it.
bool AllowedInXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
}

// Text as XML 1.0 content: markup escaped, and what XML forbids (most
// control characters, U+FFFE, U+FFFF) or bytes that are not UTF-8 as U+FFFD.
std::string Escaped(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8CharacterLength(text, at);
        // A length of 0 is taken as a byte that starts no UTF-8 character: it becomes one U+FFFD
        // and the scan moves on by a single byte.
        if (length == 0) {
            out += "\uFFFD";
            ++at;
            continue;
        }
        const std::string_view character = text.substr(at, length);
        at += length;
        // The first byte is enough to spot markup, since those characters are single-byte ASCII;
        // apostrophes pass through as they are, because attributes here are double-quoted.
        switch (character[0]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += AllowedInXml(CodePoint(character)) ? character : "\uFFFD";
        }
    }
    return out;
}

// The picture as it is made, handed on in pieces of about 64 KiB.
class Pieces {
public:
    // Keeps a reference to the callback, which must outlive this Pieces.
    explicit Pieces(const ChartOut& out) : out_(out) {}
    Pieces& operator+=(const std::string& piece) {
        buffer_ += piece;
        // Hands the buffer on once it reaches 64 KiB, so a piece can exceed that by the last
        // string added.
        if (buffer_.size() >= 1 << 16) Flush();
        return *this;
    }
    // Must be called at the end of a picture, or its tail is never handed on.
    void Flush() {
        out_(buffer_);
        buffer_.clear();
    }

private:
    const ChartOut& out_;
    std::string buffer_;
};

std::string Text(double x, double y, std::string_view text, const char* anchor = "start", int size = 13) {
    return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" font-size=\"" + std::to_string(size) +
           "\" text-anchor=\"" + anchor + "\">" + Escaped(text) + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, const char* colour, const char* extra = "") {
    return "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) + "\" y2=\"" +
           Number(y2) + "\" stroke=\"" + colour + "\" " + extra + "/>\n";
}

std::string Polyline(const std::vector<std::pair<double, double>>& points, const char* colour, const char* cls) {
    std::string out = std::string("<polyline class=\"") + cls + "\" fill=\"none\" stroke=\"" + colour +
                      "\" stroke-width=\"1.5\" points=\"";
    for (const auto& [x, y] : points) {
        // A point with a non-finite coordinate is skipped, and the line joins the points on either
        // side of it.
        if (std::isfinite(x) && std::isfinite(y)) out += Number(x) + ',' + Number(y) + ' ';
    }
    return out + "\"/>\n";
}

std::string Percent(double fraction) { return Number(fraction * 100) + "%"; }

// Width, height and viewBox match, so one unit is one pixel; a white background goes first, then
// the title centred at the top.
std::string Begin(double height, const std::string& title) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) + "\" height=\"" +
           Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) + ' ' + Number(height) +
           "\" font-family=\"'IPAPGothic', 'IPAGothic', 'Noto Sans CJK JP', 'Hiragino Sans', 'Yu Gothic', "
           "sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
           Text(kWidth / 2, 28, title, "middle", 17);
}

std::string Legend(double x, double y, const char* colour, const std::string& label, bool dot = false) {
    // A dot legend centres its circle 8 units right of x and 4 up from y; a line legend is an
    // 18-unit stroke at that height; either way the label starts 24 units right of x.
    const std::string mark = dot ? "<circle cx=\"" + Number(x + 8) + "\" cy=\"" + Number(y - 4) +
                                       "\" r=\"4\" fill=\"" + colour + "\"/>\n"
                                 : Line(x, y - 4, x + 18, y - 4, colour, "stroke-width=\"2\"");
    return mark + Text(x + 24, y, label, "start", 12);
}

// The file name, then a full-width space and the code when the report has one.
std::string Name(const NamedReport& named) { return named.file + (named.code ? "　" + *named.code : std::string()); }

// Where a price falls between `low` and `high` (0 to 1), computed in halves
// so that neither difference overflows, whatever the prices.
double Between(double value, double low, double high) {
    // For example, low 100, high 200 and value 150 give (75 - 50) / (100 - 50) = 0.5.
    return (value / 2 - low / 2) / (high / 2 - low / 2);
}

// A running ratio's line: one point for each place it can be drawn at, the
// last of the days that fall there, so that a long history stays small.
void AddPoint(std::vector<std::pair<double, double>>& line, double x, double y) {
    // Two x values that print alike to one decimal are one place: the later day's point replaces
    // the earlier one.
    if (!line.empty() && Number(line.back().first) == Number(x)) line.pop_back();
    line.emplace_back(x, y);
}

// The closes at most two per pixel column: their lowest and highest, in
// day order, so that a long history stays a small file and looks the same.
std::vector<std::pair<double, double>> CloseLine(const TradingDays& days, double low, double high, double top,
                                                 double bottom) {
    // At least 1, so that a single day sits at kLeft instead of causing a division by zero.
    const double span = std::max(1.0, static_cast<double>(days.size()) - 1);
    const auto x_of = [&](std::size_t i) { return kLeft + (kRight - kLeft) * static_cast<double>(i) / span; };
    const auto y_of = [&](double close) { return bottom - (bottom - top) * Between(close, low, high); };
    std::vector<std::pair<double, double>> points;
    std::size_t i = 0;
    while (i < days.size()) {
        // A column is the whole-unit strip that x falls in; the inner loop gathers the consecutive
        // days inside it.
        const double column = std::floor(x_of(i));
        std::size_t lowest = i, highest = i, end = i;
        while (end < days.size() && std::floor(x_of(end)) == column) {
            if (days[end].close < days[lowest].close) lowest = end;
            if (days[end].close > days[highest].close) highest = end;
            ++end;
        }
        // The earlier of the lowest and highest day comes first, so the line follows the prices'
        // order; the strict comparisons leave one point when every close in the column is equal.
        for (const std::size_t k : {std::min(lowest, highest), std::max(lowest, highest)}) {
            points.emplace_back(x_of(k), y_of(days[k].close));
            if (lowest == highest) break;
        }
        // end is past i, since day i always lies in its own column, so the loop moves on.
        i = end;
    }
    return points;
}

}  // namespace

void StockChart(const NamedReport& named, const TradingDays& days, const ChartOut& out) {
    constexpr double kTop = 50, kBottom = 330, kRatioTop = 380, kRatioBottom = 560;
    // days must not be empty: front, back and the minmax results are dereferenced.
    const auto [lowest, highest] = std::minmax_element(days.begin(), days.end(),
                                                       [](const auto& a, const auto& b) { return a.close < b.close; });
    const double low = lowest->close;
    // A flat history gets a range of 1 above its price, so Between has a nonzero divisor and the
    // flat line lies along the bottom.
    const double high = highest->close > low ? highest->close : low + 1;
    const double span = std::max(1, static_cast<int>(days.size()) - 1);
    const auto x_of = [&](std::size_t day) { return kLeft + (kRight - kLeft) * static_cast<double>(day) / span; };
    Pieces svg(out);
    svg += Begin(610, "ヨツバネの予想の記録　" + Name(named));

    svg += Line(kLeft, kBottom, kRight, kBottom, "#999");
    // The high goes at the top and the low at the bottom, right-aligned 6 units left of the plot.
    svg += Text(kLeft - 6, kTop + 4, AxisNumber(high), "end", 11) + Text(kLeft - 6, kBottom, AxisNumber(low), "end", 11);
    svg += Text(kLeft, kBottom + 16, DateText(days.front().date), "start", 11);
    svg += Text(kRight, kBottom + 16, DateText(days.back().date), "end", 11);
    svg += Text(kLeft - 50, kTop - 10, "終値", "start", 12);
    svg += Polyline(CloseLine(days, low, high, kTop, kBottom), "#555", "close");

    // Every called day is marked as the backtest counts it; the running
    // ratios start from the tenth called day on: before that they say nothing.
    std::vector<std::pair<double, double>> hit_line, up_line, blind_line;
    const auto y_of = [&](double ratio) { return kRatioBottom - (kRatioBottom - kRatioTop) * ratio; };
    int hits = 0, rose = 0, up = 0, n = 0;
    // Dots are written inside the callback, so they stream out as the backtest counts; the ratio
    // lines are only collected here and drawn after the grid, on top of it.
    RunBacktest(days, [&](const Call& call) {
        const double x = x_of(call.index);
        // Uses the same mapping as CloseLine, so each dot sits on the close line.
        const double y = kBottom - (kBottom - kTop) * Between(call.close, low, high);
        svg += std::string("<circle class=\"") + (call.hit ? "hit" : "miss") + "\" cx=\"" + Number(x) +
               "\" cy=\"" + Number(y) + "\" r=\"2.2\" fill=\"" + (call.hit ? kHitColour : kMissColour) + "\"/>\n";
        hits += call.hit;
        rose += call.rose;
        up += call.called_up;
        // n counts every call; on the tenth call, 6 hits give y_of(0.6) = 560 - 180 × 0.6 = 452.
        if (++n < 10) return;
        AddPoint(hit_line, x, y_of(static_cast<double>(hits) / n));
        AddPoint(up_line, x, y_of(static_cast<double>(rose) / n));
        // The hit ratio expected from guessing rises as often as the rules called them, given the
        // calls so far.
        AddPoint(blind_line, x, y_of(BlindHitRatio(up, rose, n)));
    });
    // The legend counts come from named.report, not from the callback's tallies.
    svg += Legend(kLeft + 10, kTop + 14, kHitColour, "当たり（" + std::to_string(named.report.hits) + "日）", true);
    svg += Legend(kLeft + 150, kTop + 14, kMissColour,
                  "外れ（" + std::to_string(named.report.called - named.report.hits) + "日）", true);

    for (const double ratio : {0.0, 0.5, 1.0}) {
        svg += Line(kLeft, y_of(ratio), kRight, y_of(ratio), "#ccc", ratio == 0.5 ? "stroke-dasharray=\"4 3\"" : "");
        svg += Text(kLeft - 6, y_of(ratio) + 4, Percent(ratio), "end", 11);
    }
    // Drawn in this order so that the hit-ratio line lies on top.
    svg += Polyline(blind_line, "#7570b3", "blind");
    svg += Polyline(up_line, "#e7298a", "always-up");
    svg += Polyline(hit_line, "#111", "hit-ratio");
    svg += Legend(kLeft + 10, kRatioTop - 12, "#111", "的中率（累計）");
    svg += Legend(kLeft + 160, kRatioTop - 12, "#e7298a", "常に上げと予想したとき");
    svg += Legend(kLeft + 370, kRatioTop - 12, "#7570b3", "同じ割合で当てずっぽうに予想したときの期待値");
    svg += "</svg>\n";
    svg.Flush();
}

void ManyStocksChart(const std::vector<NamedReport>& reports, const ChartOut& out) {
    constexpr double kTop = 50, kBottom = 520;
    const Report pooled = PoolOf(reports);
    // p is the blind hit ratio of all the stocks pooled; it is the centre of the funnel.
    const double p = BlindHitRatio(pooled.called_up, pooled.rose, pooled.called);

    // A fewest of 0 means no stock with calls has been seen yet; most starts at 1 so that the axis
    // has a top even when no stock has calls.
    int fewest = 0, most = 1;
    for (const NamedReport& named : reports) {
        if (named.report.called == 0) continue;
        fewest = fewest == 0 ? named.report.called : std::min(fewest, named.report.called);
        most = std::max(most, named.report.called);
    }
    fewest = std::max(fewest, 1);
    // With no called stock, fewest and most are both 1, and the top uses fewest + 1 = 2, so the
    // axis never has zero width; 0.05 in log10 is a margin of about 12 % on each side.
    const double log_low = std::log10(fewest) - 0.05, log_high = std::log10(std::max(most, fewest + 1)) + 0.05;
    const auto x_of = [&](double n) { return kLeft + (kRight - kLeft) * (std::log10(n) - log_low) / (log_high - log_low); };
    // Half-width of the normal 95 % band for a share p over n calls; for example, p 0.5 and n 100
    // give 1.96 × 0.05 = 0.098.
    const auto half_width = [&](double n) { return 1.96 * std::sqrt(p * (1 - p) / n); };
    // The y range covers the widest band, which is at the fewest calls, with 5 points of margin,
    // kept within 0 to 1.
    const double ratio_low = std::max(0.0, p - half_width(fewest) - 0.05);
    const double ratio_high = std::min(1.0, p + half_width(fewest) + 0.05);
    const auto y_of = [&](double ratio) {
        // Ratios beyond the range are clamped, so a far-off dot sits on the edge instead of
        // outside the picture.
        return kBottom - (kBottom - kTop) * (std::clamp(ratio, ratio_low, ratio_high) - ratio_low) / (ratio_high - ratio_low);
    };

    const ChanceCount count = CountChancesBelow5Percent(reports);
    Pieces svg(out);
    svg += Begin(590, "銘柄ごとの的中率と、当てずっぽうの予想が95%収まる範囲");
    std::string funnel = "<polygon class=\"funnel\" fill=\"#e8e8f4\" stroke=\"none\" points=\"";
    std::vector<std::pair<double, double>> upper, lower;
    // 101 points evenly spaced on the log axis trace each edge of the band.
    for (int step = 0; step <= 100; ++step) {
        const double n = std::pow(10.0, log_low + (log_high - log_low) * step / 100);
        upper.emplace_back(x_of(n), y_of(p + half_width(n)));
        lower.emplace_back(x_of(n), y_of(p - half_width(n)));
    }
    for (const auto& [x, y] : upper) funnel += Number(x) + ',' + Number(y) + ' ';
    // The lower edge is walked backwards so that the polygon goes round the band instead of
    // crossing itself.
    for (auto it = lower.rbegin(); it != lower.rend(); ++it) funnel += Number(it->first) + ',' + Number(it->second) + ' ';
    svg += funnel + "\"/>\n";
    svg += Line(kLeft, y_of(p), kRight, y_of(p), "#7570b3", "stroke-dasharray=\"4 3\"");
    for (const double ratio : {ratio_low, p, ratio_high}) svg += Text(kLeft - 6, y_of(ratio) + 4, Percent(ratio), "end", 11);
    svg += Line(kLeft, kBottom, kRight, kBottom, "#999");
    // Ticks at 1, 2 and 5 times each power of ten within the axis; for example, 8 to 300 calls
    // give ticks at 10, 20, 50, 100 and 200.
    for (int power = static_cast<int>(std::floor(log_low)); power <= log_high; ++power) {
        for (const int step : {1, 2, 5}) {
            const double n = step * std::pow(10.0, power);
            if (std::log10(n) < log_low || std::log10(n) > log_high) continue;
            svg += Line(x_of(n), kBottom, x_of(n), kBottom + 5, "#999");
            svg += Text(x_of(n), kBottom + 18, std::to_string(static_cast<long long>(n)), "middle", 11);
        }
    }
    svg += Text((kLeft + kRight) / 2, kBottom + 40, "予想して翌日に動いた日数（対数目盛）", "middle", 12);
    svg += Text(kLeft - 50, kTop - 10, "的中率", "start", 12);

    for (const NamedReport& named : reports) {
        if (named.report.called == 0) continue;
        const double n = named.report.called;
        const double ratio = named.report.hits / n;
        // Outside when the stock's hit ratio is farther from p than the band's half-width at the
        // stock's own number of calls.
        const bool outside = std::fabs(ratio - p) > half_width(n);
        svg += std::string("<circle class=\"stock") + (outside ? " outside" : "") + "\" cx=\"" + Number(x_of(n)) +
               "\" cy=\"" + Number(y_of(ratio)) + "\" r=\"4\" fill=\"" + (outside ? kMissColour : kHitColour) +
               "\" fill-opacity=\"0.8\"><title>" + Escaped(Name(named)) + "　" + Percent(ratio) + "</title></circle>\n";
        // A few stocks are named beside their dots; many would hide each other.
        if (reports.size() <= 20) {
            // A label near the right edge is anchored to end left of its dot, so it stays inside
            // the picture.
            const bool near_right = x_of(n) > kRight - 120;
            svg += Text(x_of(n) + (near_right ? -7 : 7), y_of(ratio) - 6, Name(named), near_right ? "end" : "start", 11);
        }
    }
    svg += Legend(kLeft + 10, kTop + 14, "#7570b3", "当てずっぽうの期待値 " + Percent(p) + "（薄い帯がその95%の範囲）");
    svg += Legend(kLeft + 10, kTop + 32, kMissColour, "範囲の外の銘柄", true);
    char expected[32];
    // The number of stocks expected below 5 % by chance alone, to one decimal.
    std::snprintf(expected, sizeof expected, "%.1f", count.expected());
    svg += Text(kLeft + 10, kTop + 54,
                "偶然5%未満: " + std::to_string(count.below) + " / " + std::to_string(count.of) +
                    " 銘柄（偶然だけでも約 " + expected + "）",
                "start", 12);
    svg += "</svg>\n";
    svg.Flush();
}

std::string StockChart(const NamedReport& named, const TradingDays& days) {
    std::string svg;
    // Gathers the streamed pieces into one string.
    StockChart(named, days, [&svg](std::string_view piece) { svg += piece; });
    return svg;
}

std::string ManyStocksChart(const std::vector<NamedReport>& reports) {
    std::string svg;
    ManyStocksChart(reports, [&svg](std::string_view piece) { svg += piece; });
    return svg;
}

}  // namespace backtest
