#include "reports/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <tuple>

#include "counting/counting.h"
#include "counting/report.h"
#include "counting/statistics.h"
#include "price_files/dates.h"
#include "price_files/shown_text.h"
#include "price_files/text_encoding.h"
#include "reports/report_writer.h"

namespace backtest {
namespace {

constexpr double kWidth = 900;
constexpr double kLeft = 70;   // room for the axis labels
constexpr double kRight = 870;
constexpr const char* kHitColour = "#1b9e77";
constexpr const char* kMissColour = "#d95f02";
constexpr const char* kPlainColour = "#8c8c8c";  // a stock not told from chance

// Positions are always finite: whatever is not is never drawn.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A tick's value with as many decimals as the step between ticks needs, so
// that 2,500 is "2500" and not "2500.0", in at most 12 characters however
// large.
std::string TickNumber(double value, double step) {
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 6);
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::string_view(text).size() <= 12) return text;
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// The code point of the one UTF-8 character that `text` holds.
char32_t CodePoint(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
    if (text.size() == 1) return byte(0);
    char32_t point = byte(0) & (0x7F >> text.size());
    for (std::size_t i = 1; i < text.size(); ++i) point = point << 6 | (byte(i) & 0x3F);
    return point;
}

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
        if (length == 0) {
            out += "\uFFFD";
            ++at;
            continue;
        }
        const std::string_view character = text.substr(at, length);
        at += length;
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
    explicit Pieces(const ChartOut& out) : out_(out) {}
    Pieces& operator+=(const std::string& piece) {
        buffer_ += piece;
        if (buffer_.size() >= 1 << 16) Flush();
        return *this;
    }
    void Flush() {
        out_(buffer_);
        buffer_.clear();
    }

private:
    const ChartOut& out_;
    std::string buffer_;
};


// A text's box, for keeping texts apart. Its width is estimated, a little
// generously for the fonts the picture names: wide characters a whole em,
// the others 0.62 em; a headless browser measures the real ones in a test.
struct Box {
    double left, top, right, bottom;
    bool Overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool Inside(const Box& area) const {
        return left >= area.left && right <= area.right && top >= area.top && bottom <= area.bottom;
    }
};

double TextWidth(std::string_view text, double size) {
    double width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::max<std::size_t>(Utf8CharacterLength(text, at), 1);
        width += (length == 1 && static_cast<unsigned char>(text[at]) < 0x80 ? 0.62 : 1.0) * size;
        at += length;
    }
    return width;
}

enum class Anchor { kStart, kMiddle, kEnd };

Box TextBox(double x, double y, std::string_view text, Anchor anchor, double size) {
    const double width = TextWidth(text, size);
    const double left = anchor == Anchor::kStart ? x : anchor == Anchor::kEnd ? x - width : x - width / 2;
    return {left, y - 0.95 * size, left + width, y + 0.3 * size};
}

// The text cut to `width` with "…", at a character's end.
std::string Shortened(std::string_view text, double size, double width) {
    if (TextWidth(text, size) <= width) return std::string(text);
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + std::max<std::size_t>(Utf8CharacterLength(text, end), 1);
        if (TextWidth(text.substr(0, next), size) + size > width) break;
        end = next;
    }
    return std::string(text.substr(0, end)) + "…";
}

// The text in lines no wider than `width`, broken between characters.
std::vector<std::string> Wrapped(std::string_view text, double size, double width) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        std::size_t end = 0;
        while (end < text.size()) {
            const std::size_t next = end + std::max<std::size_t>(Utf8CharacterLength(text, end), 1);
            if (end > 0 && TextWidth(text.substr(0, next), size) > width) break;
            end = next;
        }
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

std::string TextElement(double x, double y, std::string_view text, Anchor anchor, double size,
                        std::string_view cls = {}) {
    static constexpr const char* kAnchors[] = {"start", "middle", "end"};
    std::string out = "<text";
    if (!cls.empty()) out.append(" class=\"").append(cls).append("\"");
    return out + " x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" font-size=\"" + Number(size) +
           "\" text-anchor=\"" + kAnchors[static_cast<int>(anchor)] + "\">" + Escaped(text) + "</text>\n";
}

// The picture's texts so far: a text goes only where no other is.
class Layout {
public:
    explicit Layout(Box area) : area_(area) {}
    bool Fits(const Box& box) const {
        return box.Inside(area_) &&
               std::none_of(taken_.begin(), taken_.end(), [&](const Box& other) { return box.Overlaps(other); });
    }
    // The text's element when it fits, and its box taken; else nothing.
    std::string Put(double x, double y, std::string_view text, Anchor anchor, double size, std::string_view cls = {}) {
        const Box box = TextBox(x, y, text, anchor, size);
        if (!Fits(box)) return {};
        taken_.push_back(box);
        return TextElement(x, y, text, anchor, size, cls);
    }
    void Take(const Box& box) { taken_.push_back(box); }

private:
    Box area_;
    std::vector<Box> taken_;
};

std::string Line(double x1, double y1, double x2, double y2, const char* colour, const char* extra = "") {
    return "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) + "\" y2=\"" +
           Number(y2) + "\" stroke=\"" + colour + "\" " + extra + "/>\n";
}

using Points = std::vector<std::pair<double, double>>;

std::string PointList(const Points& points) {
    std::string out;
    for (const auto& [x, y] : points) {
        if (std::isfinite(x) && std::isfinite(y)) out += Number(x) + ',' + Number(y) + ' ';
    }
    return out;
}

std::string Polyline(const Points& points, const char* colour, const char* cls, const char* extra = "") {
    return std::string("<polyline class=\"") + cls + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"1.5\" " + extra + " points=\"" + PointList(points) + "\"/>\n";
}

// The band between two lines, the lower one drawn back.
std::string Band(const Points& upper, Points lower, const char* colour, const char* cls) {
    std::reverse(lower.begin(), lower.end());
    return std::string("<polygon class=\"") + cls + "\" fill=\"" + colour + "\" stroke=\"none\" points=\"" +
           PointList(upper) + PointList(lower) + "\"/>\n";
}

std::string Percent(double fraction) { return Number(fraction * 100) + "%"; }

constexpr double kTitleSize = 17;

// The document's start; its first child, a title, is what a screen reader
// says of the picture.
std::string Begin(double height, std::string_view description) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" + Number(kWidth) + "\" height=\"" +
           Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) + ' ' + Number(height) +
           "\" font-family=\"'IPAPGothic', 'IPAGothic', 'Noto Sans CJK JP', 'Hiragino Sans', 'Yu Gothic', "
           "sans-serif\">\n<title>" + Escaped(description) + "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

std::string Title(Layout& layout, std::string_view title) {
    return layout.Put(kWidth / 2, 28, Shortened(title, kTitleSize, kWidth - 40), Anchor::kMiddle, kTitleSize);
}

// A hit is a dot and a miss a cross, so that they differ in shape as well as
// colour: in grey print, in high contrast, to a reader who cannot tell the
// two colours apart.
std::string HitMark(double x, double y, double r, const char* cls = "hit") {
    return "<circle class=\"" + std::string(cls) + "\" cx=\"" + Number(x) + "\" cy=\"" + Number(y) + "\" r=\"" +
           Number(r) + "\" fill=\"" + kHitColour + "\"/>\n";
}

std::string MissMark(double x, double y, double r, const char* cls = "miss") {
    const double d = r * 1.2;
    const std::string cross = 'M' + Number(x - d) + ' ' + Number(y - d) + 'L' + Number(x + d) + ' ' + Number(y + d) +
                              'M' + Number(x - d) + ' ' + Number(y + d) + 'L' + Number(x + d) + ' ' + Number(y - d);
    return "<path class=\"" + std::string(cls) + "\" d=\"" + cross + "\" stroke=\"" + kMissColour +
           "\" stroke-width=\"" + Number(r * 0.8) + "\" fill=\"none\"/>\n";
}

// A row of legend entries from `x`, each a mark and its words.
class LegendRow {
public:
    LegendRow(Layout& layout, double x, double y) : layout_(layout), x_(x), y_(y) {}
    std::string Add(const char* colour, std::string_view label, const char* mark, const char* extra = "") {
        std::string out;
        if (std::string_view(mark) == "dot") {
            out = "<circle cx=\"" + Number(x_ + 8) + "\" cy=\"" + Number(y_ - 4) + "\" r=\"4\" fill=\"" + colour + "\"/>\n";
        } else if (std::string_view(mark) == "hit") {
            out = HitMark(x_ + 8, y_ - 4, 4, "legend");
        } else if (std::string_view(mark) == "miss") {
            out = MissMark(x_ + 8, y_ - 4, 4, "legend");
        } else if (std::string_view(mark) == "band") {
            out = "<rect x=\"" + Number(x_) + "\" y=\"" + Number(y_ - 10) + "\" width=\"18\" height=\"12\" fill=\"" +
                  colour + "\"/>\n";
        } else {
            out = Line(x_, y_ - 4, x_ + 18, y_ - 4, colour, extra);
        }
        out += layout_.Put(x_ + 24, y_, label, Anchor::kStart, 12);
        x_ += 24 + TextWidth(label, 12) + 22;
        return out;
    }

private:
    Layout& layout_;
    double x_, y_;
};

std::string BaseName(std::string_view file) {
    const std::size_t slash = file.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

// A stock as a reader knows it: its name and code, else its code and file,
// else its file; never a folder.
std::string Label(const NamedReport& named) {
    if (!named.name.empty()) return named.code ? named.name + "（" + *named.code + "）" : named.name;
    return named.code ? *named.code + "　" + BaseName(named.file) : BaseName(named.file);
}

// Where a price falls between `low` and `high` (0 to 1), computed in halves
// so that neither difference overflows, whatever the prices.
double Between(double value, double low, double high) {
    return (value / 2 - low / 2) / (high / 2 - low / 2);
}

// A running ratio's line: one point for each place it can be drawn at, the
// last of the days that fall there, so that a long history stays small.
void AddPoint(Points& line, double x, double y) {
    if (!line.empty() && Number(line.back().first) == Number(x)) line.pop_back();
    line.emplace_back(x, y);
}

// The closes at most two per pixel column: their lowest and highest, in
// day order, so that a long history stays a small file and looks the same.
Points CloseLine(std::size_t days, const std::function<double(std::size_t)>& close_of,
                 const std::function<double(std::size_t)>& x_of, const std::function<double(double)>& y_of) {
    Points points;
    std::size_t i = 0;
    while (i < days) {
        const double column = std::floor(x_of(i));
        std::size_t lowest = i, highest = i, end = i;
        while (end < days && std::floor(x_of(end)) == column) {
            if (close_of(end) < close_of(lowest)) lowest = end;
            if (close_of(end) > close_of(highest)) highest = end;
            ++end;
        }
        for (const std::size_t k : {std::min(lowest, highest), std::max(lowest, highest)}) {
            points.emplace_back(x_of(k), y_of(close_of(k)));
            if (lowest == highest) break;
        }
        i = end;
    }
    return points;
}

// Ticks at 1, 2 or 5 times a power of ten, at most `most` of them and at
// least three, from at or below `low` to at or above `high`, which the
// axis then spans.
struct Ticks {
    double low, high, step;
    std::vector<double> at;
};

Ticks NiceTicks(double low, double high, int most) {
    double step = 1;
    const double raw = (high / (most - 1) - low / (most - 1));
    if (raw > 0 && std::isfinite(raw)) {
        const double power = std::pow(10.0, std::floor(std::log10(raw)));
        step = power;
        for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
            step = factor * power;
            if (step >= raw) break;
        }
    }
    Ticks ticks{std::floor(low / step) * step, std::ceil(high / step) * step, step, {}};
    if (!std::isfinite(ticks.low) || !std::isfinite(ticks.high) || ticks.high <= ticks.low) {
        ticks = {low, high > low ? high : low + 1, 0, {}};
        ticks.step = (ticks.high / 2 - ticks.low / 2);
        ticks.at = {ticks.low, ticks.low / 2 + ticks.high / 2, ticks.high};
        return ticks;
    }
    for (int k = 0; k <= most + 1; ++k) {
        const double value = ticks.low + k * step;
        if (value > ticks.high + step / 2) break;
        ticks.at.push_back(value);
    }
    return ticks;
}

// The first trading day of each month, or of each quarter over one to three
// years, or of each year, or of every few years: where a date axis is marked,
// three times at the least once it spans a year (a year and a month had one
// mark, at the new year).
std::vector<std::pair<std::size_t, std::string>> DateTicks(const TradingDays& days) {
    const auto month_of = [](int date) { return date / 10000 * 12 + date / 100 % 100 - 1; };
    const int months = month_of(days.back().date) - month_of(days.front().date);
    int years_apart = 1;
    for (const int step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}) {
        years_apart = step;
        if (months / 12 / step <= 10) break;
    }
    const bool by_month = months <= 12;
    const bool by_quarter = !by_month && months < 36;
    std::vector<std::pair<std::size_t, std::string>> ticks;
    for (std::size_t i = 1; i < days.size(); ++i) {
        const int before = month_of(days[i - 1].date), now = month_of(days[i].date);
        if (before == now) continue;
        char text[32];
        if (by_month || (by_quarter && now % 3 == 0)) {
            std::snprintf(text, sizeof text, "%04d-%02d", now / 12, now % 12 + 1);
        } else if (before / 12 != now / 12 && (now / 12) % years_apart == 0) {
            std::snprintf(text, sizeof text, "%04d", now / 12);
        } else {
            continue;
        }
        ticks.emplace_back(i, text);
    }
    return ticks;
}

// A panel's date axis: marks at the ticks that have room for their text.
std::string DateAxis(Layout& layout, const TradingDays& days, const std::function<double(std::size_t)>& x_of,
                     double bottom, double top) {
    std::string out = Line(kLeft, bottom, kRight, bottom, "#999");
    for (const auto& [index, text] : DateTicks(days)) {
        const double x = x_of(index);
        const std::string label = layout.Put(x, bottom + 16, text, Anchor::kMiddle, 11);
        if (label.empty()) continue;
        out += Line(x, top, x, bottom, "#eee") + Line(x, bottom, x, bottom + 4, "#999") + label;
    }
    return out;
}

// Ticks for a count of days on a logarithmic axis from 10^log_low to
// 10^log_high: at 1, 2 and 5 times the powers of ten, or, when fewer than
// three of those fall within it, at even steps.
std::vector<double> DayCountTicks(double log_low, double log_high) {
    std::vector<double> ticks;
    for (int power = static_cast<int>(std::floor(log_low)); power <= log_high; ++power) {
        for (const int step : {1, 2, 5}) {
            const double n = step * std::pow(10.0, power);
            if (std::log10(n) >= log_low && std::log10(n) <= log_high) ticks.push_back(n);
        }
    }
    if (ticks.size() >= 3) return ticks;
    const double low = std::pow(10.0, log_low), high = std::pow(10.0, log_high);
    ticks.clear();
    for (const double n : NiceTicks(low, high, 6).at) {
        if (n >= low && n <= high && n >= 1 && n == std::floor(n)) ticks.push_back(n);
    }
    return ticks;
}

// Each split the counts were put right for: a dashed line on its first day
// on the new scale, with its ratio and date, so that a reader of the file's
// raw closes finds where the scale changed.
std::string SplitMarks(Layout& layout, const Report& report, const TradingDays& days,
                       const std::function<double(std::size_t)>& x_of, double bottom, double top) {
    std::string marks;
    const std::size_t listed = std::min<std::size_t>(static_cast<std::size_t>(report.split_count), report.splits.size());
    for (std::size_t i = 0; i < listed; ++i) {
        const Split& split = report.splits[i];
        const auto at = std::find_if(days.begin(), days.end(), [&](const TradingDay& day) { return day.date >= split.date; });
        const double x = x_of(std::min(static_cast<std::size_t>(at - days.begin()), days.size() - 1));
        marks += "<line class=\"split\" x1=\"" + Number(x) + "\" y1=\"" + Number(top) + "\" x2=\"" + Number(x) +
                 "\" y2=\"" + Number(bottom) + "\" stroke=\"#b35806\" stroke-dasharray=\"4 3\"/>\n";
        const std::string label = "株式分割 " + SplitRatio(split) + "（" + DateText(split.date) + "）";
        marks += layout.Put(x + 3, top + 12 + 14 * static_cast<double>(i), label, Anchor::kStart, 11, "split");
    }
    return marks;
}

}  // namespace

void StockChart(const NamedReport& named, const TradingDays& days, const ChartOut& out, Splits splits) {
    constexpr double kTop = 80, kBottom = 330, kRatioTop = 420, kRatioBottom = 590, kHeight = 690;
    Layout layout({0, 0, kWidth, kHeight});
    // The closes on the latest scale, as the counts have them: a split is no cliff.
    const auto close_of = [&](std::size_t day) { return OnLatestScale(days[day], named.report).close; };
    double lowest = close_of(0), highest = lowest;
    for (std::size_t day = 1; day < days.size(); ++day) {
        lowest = std::min(lowest, close_of(day));
        highest = std::max(highest, close_of(day));
    }
    const Ticks prices = NiceTicks(lowest, highest, 6);
    const double span = std::max(1, static_cast<int>(days.size()) - 1);
    const auto x_of = [&](std::size_t day) { return kLeft + (kRight - kLeft) * static_cast<double>(day) / span; };
    const auto price_y = [&](double close) { return kBottom - (kBottom - kTop) * Between(close, prices.low, prices.high); };
    const auto ratio_y = [&](double ratio) { return kRatioBottom - (kRatioBottom - kRatioTop) * ratio; };
    Pieces svg(out);
    svg += Begin(kHeight, StockChartDescription(named));
    svg += Title(layout, "ヨツバネの予想の記録　" + Label(named));

    // The prices, each called day marked as the backtest counts it.
    LegendRow prices_legend(layout, kLeft, 56);
    svg += prices_legend.Add("#555", "終値", "line", "stroke-width=\"2\"");
    svg += prices_legend.Add(kHitColour, "当たった予想（" + std::to_string(named.report.hits) + "日）", "hit");
    svg += prices_legend.Add(kMissColour, "外れた予想（" + std::to_string(named.report.called - named.report.hits) + "日）",
                             "miss");
    for (const double price : prices.at) {
        svg += Line(kLeft, price_y(price), kRight, price_y(price), "#e4e4e4");
        svg += layout.Put(kLeft - 6, price_y(price) + 4, TickNumber(price, prices.step), Anchor::kEnd, 11);
    }
    svg += DateAxis(layout, days, x_of, kBottom, kTop);
    svg += SplitMarks(layout, named.report, days, x_of, kBottom, kTop);
    svg += Polyline(CloseLine(days.size(), close_of, x_of, price_y), "#555", "close");

    // Under them, the running ratios from the tenth called day on (before
    // that they say nothing), the hit ratio with its 95 % band.
    Points hit_line, band_high, band_low, up_line, alike_line, blind_line;
    int hits = 0, rose = 0, up = 0, n = 0, moved = 0, alike = 0;
    std::string marks;
    const auto mark = [&](const Call& call) {
        const double x = x_of(call.index);
        marks += call.hit ? HitMark(x, price_y(close_of(call.index)), 2.2) : MissMark(x, price_y(close_of(call.index)), 2.2);
        if (marks.size() >= 1 << 16) {
            svg += marks;
            marks.clear();
        }
        hits += call.hit;
        rose += call.rose;
        up += call.called_up;
        moved += call.moved;
        alike += call.moved_alike;
        if (++n < 10) return;
        const auto [low, high] = WilsonInterval(hits, n);
        AddPoint(hit_line, x, ratio_y(static_cast<double>(hits) / n));
        AddPoint(band_low, x, ratio_y(low));
        AddPoint(band_high, x, ratio_y(high));
        AddPoint(up_line, x, ratio_y(static_cast<double>(rose) / n));
        if (moved > 0) AddPoint(alike_line, x, ratio_y(static_cast<double>(alike) / moved));
        AddPoint(blind_line, x, ratio_y(BlindHitRatio(up, rose, n)));
    };
    RunBacktest(days, mark, splits);
    svg += marks;

    LegendRow ratio_legend(layout, kLeft, kRatioTop - 36);
    svg += ratio_legend.Add("#111", "的中率（累計）", "line", "stroke-width=\"2\"");
    svg += ratio_legend.Add("#c9c9c9", "その95%の幅", "band");
    svg += ratio_legend.Add("#7570b3", "当てずっぽうの期待値", "line", "stroke-width=\"2\" stroke-dasharray=\"5 3\"");
    LegendRow yardsticks(layout, kLeft, kRatioTop - 16);
    svg += yardsticks.Add("#e7298a", "常に上げと予想したときの的中率", "line", "stroke-width=\"2\"");
    svg += yardsticks.Add("#1f78b4", "前日と同じ向きと予想したときの的中率", "line", "stroke-width=\"2\"");
    for (const double ratio : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        svg += Line(kLeft, ratio_y(ratio), kRight, ratio_y(ratio), ratio == 0.5 ? "#bbb" : "#e4e4e4");
        svg += layout.Put(kLeft - 6, ratio_y(ratio) + 4, TickNumber(ratio * 100, 25) + "%", Anchor::kEnd, 11);
    }
    svg += DateAxis(layout, days, x_of, kRatioBottom, kRatioTop);
    svg += Band(band_high, band_low, "#c9c9c9", "hit-band");
    svg += Polyline(blind_line, "#7570b3", "blind", "stroke-dasharray=\"5 3\"");
    svg += Polyline(up_line, "#e7298a", "always-up");
    svg += Polyline(alike_line, "#1f78b4", "like-today");
    svg += Polyline(hit_line, "#111", "hit-ratio");
    double y = kRatioBottom + 48;
    for (const std::string& line :
         Wrapped("灰色の帯は的中率の95%の幅です。帯が当てずっぽうの期待値の線にかかっているうちは、当たり外れは運で説明がつきます。",
                 12, kRight - kLeft)) {
        svg += layout.Put(kLeft, y, line, Anchor::kStart, 12, "caption");
        y += 18;
    }
    svg += "</svg>\n";
    svg.Flush();
}

namespace {

// The standard normal's quantile, within 1e-9 (Acklam's rational
// approximation, refined by one step of Newton's method).
double NormalQuantile(double q) {
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01,  -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    q = std::clamp(q, 1e-300, 1 - 1e-16);
    double x = 0;
    if (q < 0.02425 || q > 1 - 0.02425) {
        const double t = std::sqrt(-2 * std::log(q < 0.5 ? q : 1 - q));
        x = (((((c[0] * t + c[1]) * t + c[2]) * t + c[3]) * t + c[4]) * t + c[5]) /
            ((((d[0] * t + d[1]) * t + d[2]) * t + d[3]) * t + 1);
        if (q > 0.5) x = -x;
    } else {
        const double t = q - 0.5, r = t * t;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * t /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
    const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - q;
    return x - e * std::sqrt(2 * std::numbers::pi) * std::exp(x * x / 2);
}

// The most a stock's chance may be and the stock still be judged apart
// from chance, after allowing for the number of stocks: the largest chance
// whose adjusted figure is under 5 %, or 5 % over their number where none is.
double Cutoff(const std::vector<NamedReport>& reports, const std::vector<Chances>& chances, bool above) {
    double cutoff = 0;
    std::size_t judged = 0;
    for (std::size_t i = 0; i < reports.size() && i < chances.size(); ++i) {
        if (reports[i].report.called == 0) continue;
        ++judged;
        const double raw = above ? chances[i].above : chances[i].below;
        const double adjusted = above ? chances[i].above_adjusted : chances[i].below_adjusted;
        if (adjusted < 0.05) cutoff = std::max(cutoff, raw);
    }
    return cutoff > 0 ? cutoff : 0.05 / static_cast<double>(std::max<std::size_t>(judged, 1));
}

}  // namespace

void ManyStocksChart(const std::vector<NamedReport>& reports, const ChartOut& out, const std::vector<Chances>* judged) {
    constexpr double kTop = 110, kBottom = 520;
    const Report pooled = PoolOf(reports);
    const double p = BlindHitRatio(pooled.called_up, pooled.rose, pooled.called);
    // A list's picture draws its band to the edges of its labels; a
    // backtest's, where a blind forecaster stays 95 % of the time.
    const double z_up = judged ? NormalQuantile(1 - Cutoff(reports, *judged, true)) : 1.96;
    const double z_down = judged ? NormalQuantile(1 - Cutoff(reports, *judged, false)) : 1.96;

    int fewest = 0, most = 1;
    for (const NamedReport& named : reports) {
        if (named.report.called == 0) continue;
        fewest = fewest == 0 ? named.report.called : std::min(fewest, named.report.called);
        most = std::max(most, named.report.called);
    }
    fewest = std::max(fewest, 1);
    const double log_low = std::log10(fewest) - 0.05, log_high = std::log10(std::max(most, fewest + 1)) + 0.05;
    const auto x_of = [&](double n) { return kLeft + (kRight - kLeft) * (std::log10(n) - log_low) / (log_high - log_low); };
    const auto spread = [&](double n) { return std::sqrt(p * (1 - p) / n); };
    const Ticks ratios = NiceTicks(std::max(0.0, p - z_down * spread(fewest) - 0.05),
                                   std::min(1.0, p + z_up * spread(fewest) + 0.05), 6);
    const auto y_of = [&](double ratio) {
        return kBottom - (kBottom - kTop) * (std::clamp(ratio, ratios.low, ratios.high) - ratios.low) / (ratios.high - ratios.low);
    };

    // The texts are laid out first, so that the picture's height is known
    // before it is written: the names that find no room beside their dots
    // are listed under it.
    Layout layout({0, 0, kWidth, 100000});
    std::string texts = Title(layout, judged ? "一覧の銘柄ごとの的中率と見立て"
                                             : "銘柄ごとの的中率と、当てずっぽうの予想が95%収まる範囲");
    // Each report's mark, found once: a backtest's by the band, a list's by
    // its own label, which the picture must not contradict.
    enum class Mark { kNone, kInside, kOutside, kBetter, kWorse, kNeither };
    std::vector<Mark> marks(reports.size(), Mark::kNone);
    std::size_t drawn = 0, apart = 0, better = 0, worse = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const Report& report = reports[i].report;
        if (report.called == 0) continue;
        const double n = report.called, ratio = report.hits / n;
        const bool outside = ratio > p + z_up * spread(n) || ratio < p - z_down * spread(n);
        Mark& mark = marks[i];
        mark = outside ? Mark::kOutside : Mark::kInside;
        if (judged && i < judged->size()) {
            const Conclusion conclusion = ConclusionOf(report, (*judged)[i]);
            mark = conclusion == Conclusion::kBetter ? Mark::kBetter
                   : conclusion == Conclusion::kWorse ? Mark::kWorse
                                                      : Mark::kNeither;
        }
        ++drawn;
        apart += mark == Mark::kOutside || mark == Mark::kBetter || mark == Mark::kWorse;
        better += mark == Mark::kBetter;
        worse += mark == Mark::kWorse;
    }
    const std::string description =
        std::to_string(drawn) + "銘柄の予想の的中率：" +
        (judged ? "偶然と見分けられたもの" : "当てずっぽうの95%の範囲の外のもの") + std::to_string(apart) + "銘柄。";
    LegendRow legend(layout, kLeft, 56);
    texts += legend.Add("#7570b3", "当てずっぽうの期待値 " + Percent(p), "line", "stroke-dasharray=\"4 3\"");
    texts += legend.Add("#e8e8f4", judged ? "見立ての境目（銘柄の数を勘定に入れて）" : "その95%の範囲", "band");
    LegendRow dots(layout, kLeft, 76);
    if (judged) {
        texts += dots.Add(kHitColour, "偶然より当たる " + std::to_string(better), "hit");
        texts += dots.Add(kMissColour, "偶然より外れる " + std::to_string(worse), "miss");
        texts += dots.Add(kPlainColour, "どちらとも言えない " + std::to_string(drawn - better - worse), "dot");
    } else {
        const ChanceCount count = CountChancesBelow5Percent(reports);
        texts += dots.Add(kHitColour, "範囲の中の銘柄", "dot");
        texts += dots.Add(kMissColour, "範囲の外の銘柄", "dot");
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.1f", count.expected());
        texts += layout.Put(kLeft, 96,
                            "偶然5%未満: " + std::to_string(count.below) + " / " + std::to_string(count.of) +
                                " 銘柄（偶然だけでも約 " + expected + "）",
                            Anchor::kStart, 12);
    }
    std::string grid;
    for (const double ratio : ratios.at) {
        grid += Line(kLeft, y_of(ratio), kRight, y_of(ratio), "#e4e4e4");
        texts += layout.Put(kLeft - 6, y_of(ratio) + 4, TickNumber(ratio * 100, ratios.step * 100) + "%", Anchor::kEnd, 11);
    }
    for (const double n : DayCountTicks(log_low, log_high)) {
        const std::string label = layout.Put(x_of(n), kBottom + 18, std::to_string(static_cast<long long>(n)),
                                             Anchor::kMiddle, 11);
        if (!label.empty()) grid += Line(x_of(n), kTop, x_of(n), kBottom, "#eee") + Line(x_of(n), kBottom, x_of(n), kBottom + 5, "#999") + label;
    }
    texts += layout.Put((kLeft + kRight) / 2, kBottom + 40, "予想して翌日に動いた日数（対数目盛）", Anchor::kMiddle, 12);
    texts += layout.Put(kLeft - 60, kTop - 6, "的中率", Anchor::kStart, 12);

    // The dots, and beside each the stock, for all when they are few, else
    // for those outside the band alone.
    std::string circles;
    std::vector<std::string> unplaced;
    const Box plot{kLeft, kTop, kRight, kBottom};
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const NamedReport& named = reports[i];
        const Mark mark = marks[i];
        if (mark == Mark::kNone) continue;
        const double n = named.report.called;
        const double ratio = named.report.hits / n;
        const double x = x_of(n), y = y_of(ratio);
        const std::string label = Label(named);
        const std::string title = "<title>" + Escaped(label) + "　" + Percent(ratio) + "</title>";
        const bool outside = mark == Mark::kOutside || mark == Mark::kBetter || mark == Mark::kWorse;
        const auto dot = [&](const char* cls, const char* colour) {
            return std::string("<circle class=\"") + cls + "\" cx=\"" + Number(x) + "\" cy=\"" + Number(y) +
                   "\" r=\"4\" fill=\"" + colour + "\" fill-opacity=\"0.8\">" + title + "</circle>\n";
        };
        switch (mark) {
            case Mark::kInside: circles += dot("stock", kHitColour); break;
            case Mark::kOutside: circles += dot("stock outside", kMissColour); break;
            case Mark::kBetter: circles += dot("stock better", kHitColour); break;
            case Mark::kNeither: circles += dot("stock", kPlainColour); break;
            case Mark::kWorse: circles += "<g class=\"stock worse\">" + title + MissMark(x, y, 4, "mark") + "</g>\n"; break;
            case Mark::kNone: break;
        }
        if (!outside && drawn > 30) continue;
        const std::string shown = Shortened(label, 11, 160);
        std::string placed;
        for (const auto& [dx, dy, anchor] : {std::tuple{7.0, 4.0, Anchor::kStart}, std::tuple{-7.0, 4.0, Anchor::kEnd},
                                             std::tuple{6.0, -7.0, Anchor::kStart}, std::tuple{-6.0, -7.0, Anchor::kEnd},
                                             std::tuple{6.0, 15.0, Anchor::kStart}, std::tuple{-6.0, 15.0, Anchor::kEnd},
                                             std::tuple{0.0, -9.0, Anchor::kMiddle}, std::tuple{0.0, 19.0, Anchor::kMiddle}}) {
            if (!TextBox(x + dx, y + dy, shown, anchor, 11).Inside(plot)) continue;
            placed = layout.Put(x + dx, y + dy, shown, anchor, 11, "stock-label");
            if (!placed.empty()) break;
        }
        if (placed.empty()) {
            unplaced.push_back(Shortened(label, 11, 300) + " " + Percent(ratio) + "（" + std::to_string(named.report.called) + "日）");
        }
        texts += placed;
    }

    double y = kBottom + 66;
    std::string caption;
    const char* explained =
        judged ? "薄い帯の縁は、一覧の銘柄の数を勘定に入れて、偶然より当たる・外れると見立てる境目です（全銘柄の上げ下げの"
                 "割合で引いた目安）。点の色と形は一覧の見立てそのもので、見立ては銘柄ごとの上げ下げの割合で測るので、"
                 "縁の近くでは帯と少し違うことがあります。"
               : "薄い帯は、当てずっぽうに予想しても的中率が95%の確率で収まる範囲で、帯より上の銘柄がおおよそ偶然5%未満に"
                 "あたりますが、偶然5%未満は銘柄ごとの上げ下げの割合で測るので、その数は帯の外の数と少し違うことがあります。";
    for (const std::string& line : Wrapped(explained, 12, kRight - kLeft)) {
        caption += layout.Put(kLeft, y, line, Anchor::kStart, 12, "caption");
        y += 18;
    }
    if (!unplaced.empty()) {
        y += 8;
        // With 30 dots or fewer every one is named beside it where it can be.
        const char* heading = drawn <= 30 ? "点のそばに書ききれなかった銘柄:"
                              : judged     ? "点のそばに書ききれなかった、偶然と見分けられた銘柄:"
                                           : "点のそばに書ききれなかった範囲の外の銘柄:";
        caption += layout.Put(kLeft, y, heading, Anchor::kStart, 12);
        y += 18;
        for (const std::string& name : unplaced) {
            const std::string entry = layout.Put(kLeft + 12, y, name, Anchor::kStart, 11, "stock-list");
            if (!entry.empty()) {
                caption += entry;
                y += 16;
            }
        }
    }
    const double height = y + 12;

    Pieces svg(out);
    svg += Begin(height, description);
    Points upper, lower;
    for (int step = 0; step <= 100; ++step) {
        const double n = std::pow(10.0, log_low + (log_high - log_low) * step / 100);
        upper.emplace_back(x_of(n), y_of(p + z_up * spread(n)));
        lower.emplace_back(x_of(n), y_of(p - z_down * spread(n)));
    }
    svg += Band(upper, lower, "#e8e8f4", "funnel");
    svg += grid;
    svg += Line(kLeft, y_of(p), kRight, y_of(p), "#7570b3", "stroke-dasharray=\"4 3\"");
    svg += Line(kLeft, kBottom, kRight, kBottom, "#999");
    svg += circles;
    svg += texts;
    svg += caption;
    svg += "</svg>\n";
    svg.Flush();
}

std::string StockChartDescription(const NamedReport& named) {
    const Report& report = named.report;
    return Shown(Label(named), 200) + "の" + DateText(report.first_date) + "から" + DateText(report.last_date) +
           "までの終値と予想：当たった予想" + std::to_string(report.hits) + "日、外れた予想" +
           std::to_string(report.called - report.hits) + "日。";
}

std::string StockChart(const NamedReport& named, const TradingDays& days, Splits splits) {
    std::string svg;
    StockChart(named, days, [&svg](std::string_view piece) { svg += piece; }, splits);
    return svg;
}

std::string ManyStocksChart(const std::vector<NamedReport>& reports, const std::vector<Chances>* judged) {
    std::string svg;
    ManyStocksChart(reports, [&svg](std::string_view piece) { svg += piece; }, judged);
    return svg;
}

}  // namespace backtest
