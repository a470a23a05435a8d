#include "reports/chart_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <tuple>
#include <utility>

#include "counting/report.h"
#include "price_files/dates.h"
#include "price_files/shown_text.h"
#include "price_files/text_encoding.h"

namespace backtest {
namespace {

constexpr double kWidth = 900;
constexpr double kLeft = 70;   // room for the axis labels
constexpr double kRight = 870;
constexpr double kTitleSize = 17;

using Points = std::vector<ChartPoint>;

// Keeps what it is given: a picture held whole, or pieces held back while
// their place in the picture waits on texts laid out after them.
class Held final : public ChartCanvas {
public:
    void Begin(double width, double height, std::string_view description) override {
        model.width = width;
        model.height = height;
        model.description = description;
    }
    void Draw(const ChartPiece& piece) override { model.pieces.push_back(piece); }
    void End() override {}
    // The pieces, in the order they came.
    void DrawOn(ChartCanvas& canvas) const {
        for (const ChartPiece& piece : model.pieces) canvas.Draw(piece);
    }

    ChartModel model;
};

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

std::string Percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", fraction * 100);
    return text;
}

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

Box TextBox(double x, double y, std::string_view text, TextAnchor anchor, double size) {
    const double width = TextWidth(text, size);
    const double left = anchor == TextAnchor::kStart ? x : anchor == TextAnchor::kEnd ? x - width : x - width / 2;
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

// The picture's texts so far: a text goes only where no other is.
class Layout {
public:
    explicit Layout(Box area) : area_(area) {}
    bool Fits(const Box& box) const {
        return box.Inside(area_) &&
               std::none_of(taken_.begin(), taken_.end(), [&](const Box& other) { return box.Overlaps(other); });
    }
    // Draws the text where it fits, and takes its box; else draws nothing.
    bool Put(ChartCanvas& canvas, double x, double y, std::string_view text, TextAnchor anchor, double size,
             std::string_view kind = {}) {
        const Box box = TextBox(x, y, text, anchor, size);
        if (!Fits(box)) return false;
        taken_.push_back(box);
        const ChartPiece piece(std::in_place_type<ChartText>, ChartText{{x, y}, std::string(text), anchor, size, kind});
        canvas.Draw(piece);
        return true;
    }

private:
    Box area_;
    std::vector<Box> taken_;
};

void Stroke(ChartCanvas& canvas, double x1, double y1, double x2, double y2, Ink ink, double width = 1, Dash dash = {}) {
    canvas.Draw(ChartLine{{x1, y1}, {x2, y2}, ink, width, dash});
}

// The band between two lines, the lower one drawn back.
ChartArea Band(const Points& upper, Points lower, Ink ink, std::string_view kind) {
    std::reverse(lower.begin(), lower.end());
    Points outline = upper;
    outline.insert(outline.end(), lower.begin(), lower.end());
    return {std::move(outline), ink, kind};
}

void Title(ChartCanvas& canvas, Layout& layout, std::string_view title) {
    layout.Put(canvas, kWidth / 2, 28, Shortened(title, kTitleSize, kWidth - 40), TextAnchor::kMiddle, kTitleSize);
}

// A hit is a dot and a miss a cross, so that they differ in shape as well as
// colour: in grey print, in high contrast, to a reader who cannot tell the
// two colours apart.
ChartDot HitMark(double x, double y, double r, std::string_view kind = "hit") { return {{x, y}, r, Ink::kHit, 1, kind}; }
ChartCross MissMark(double x, double y, double r, std::string_view kind = "miss") { return {{x, y}, r, Ink::kMiss, kind}; }

constexpr Dash kLegendDash{5, 3};
constexpr Dash kFunnelDash{4, 3};

// A row of legend entries from `x`, each a mark and its words.
class LegendRow {
public:
    enum class Mark { kDot, kHit, kMiss, kBand, kLine };
    LegendRow(ChartCanvas& canvas, Layout& layout, double x, double y) : canvas_(canvas), layout_(layout), x_(x), y_(y) {}
    void Add(Ink ink, std::string_view label, Mark mark, double width = 1, Dash dash = {}) {
        switch (mark) {
            case Mark::kDot: canvas_.Draw(ChartDot{{x_ + 8, y_ - 4}, 4, ink}); break;
            case Mark::kHit: canvas_.Draw(HitMark(x_ + 8, y_ - 4, 4, "legend")); break;
            case Mark::kMiss: canvas_.Draw(MissMark(x_ + 8, y_ - 4, 4, "legend")); break;
            case Mark::kBand: canvas_.Draw(ChartBox{{x_, y_ - 10}, 18, 12, ink}); break;
            case Mark::kLine: canvas_.Draw(ChartLine{{x_, y_ - 4}, {x_ + 18, y_ - 4}, ink, width, dash}); break;
        }
        layout_.Put(canvas_, x_ + 24, y_, label, TextAnchor::kStart, 12);
        x_ += 24 + TextWidth(label, 12) + 22;
    }

private:
    ChartCanvas& canvas_;
    Layout& layout_;
    double x_, y_;
};

std::string BaseName(std::string_view file) {
    const std::size_t slash = file.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

// A stock as a reader knows it and the list shows it: its name and code,
// else its code and file, else its file; never a folder, and nothing of a
// file's text raw.
std::string Label(const NamedReport& named) {
    const std::string file = BaseName(named.file);
    const std::string shown_file = Shown(file, file.size());
    if (!named.name.empty()) return named.code ? Shown(named.name) + "（" + Shown(*named.code) + "）" : Shown(named.name);
    return named.code ? Shown(*named.code) + "　" + shown_file : shown_file;
}

// Positions a tenth of a unit apart are one place: the SVG writes them so.
bool SamePlace(double a, double b) { return std::round(a * 10) == std::round(b * 10); }

// A running ratio's line: one point for each place it can be drawn at, the
// last of the days that fall there, so that a long history stays small.
void AddPoint(Points& line, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!line.empty() && SamePlace(line.back().x, x)) line.pop_back();
    line.push_back({x, y});
}

// Where a price falls between `low` and `high` (0 to 1), computed in halves
// so that neither difference overflows, whatever the prices.
double Between(double value, double low, double high) {
    return (value / 2 - low / 2) / (high / 2 - low / 2);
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
            const ChartPoint point{x_of(k), y_of(close_of(k))};
            if (std::isfinite(point.x) && std::isfinite(point.y)) points.push_back(point);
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
void DateAxis(ChartCanvas& canvas, Layout& layout, const TradingDays& days,
              const std::function<double(std::size_t)>& x_of, double bottom, double top) {
    Stroke(canvas, kLeft, bottom, kRight, bottom, Ink::kAxis);
    for (const auto& [index, text] : DateTicks(days)) {
        const double x = x_of(index);
        Held label;
        if (!layout.Put(label, x, bottom + 16, text, TextAnchor::kMiddle, 11)) continue;
        Stroke(canvas, x, top, x, bottom, Ink::kDateGrid);
        Stroke(canvas, x, bottom, x, bottom + 4, Ink::kAxis);
        label.DrawOn(canvas);
    }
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
void SplitMarks(ChartCanvas& canvas, Layout& layout, const Report& report, const TradingDays& days,
                const std::function<double(std::size_t)>& x_of, double bottom, double top) {
    const std::size_t listed = std::min<std::size_t>(static_cast<std::size_t>(report.split_count), report.splits.size());
    for (std::size_t i = 0; i < listed; ++i) {
        const Split& split = report.splits[i];
        const auto at = std::find_if(days.begin(), days.end(), [&](const TradingDay& day) { return day.date >= split.date; });
        const double x = x_of(std::min(static_cast<std::size_t>(at - days.begin()), days.size() - 1));
        canvas.Draw(ChartLine{{x, top}, {x, bottom}, Ink::kSplit, 1, {4, 3}, "split"});
        const std::string label = "株式分割 " + SplitRatio(split) + "（" + DateText(split.date) + "）";
        layout.Put(canvas, x + 3, top + 12 + 14 * static_cast<double>(i), label, TextAnchor::kStart, 11, "split");
    }
}

}  // namespace

CrossArms ArmsOf(const ChartCross& cross) {
    const double x = cross.centre.x, y = cross.centre.y, d = cross.radius * 1.2;
    return {{{{{{x - d, y - d}, {x + d, y + d}}}, {{{x - d, y + d}, {x + d, y - d}}}}}, cross.radius * 0.8};
}

ChartFit FitChart(double width, double height, double box_left, double box_top, double box_width, double box_height) {
    const double scale = std::min(box_width / width, box_height / height);
    return {scale, box_left + (box_width - width * scale) / 2, box_top + (box_height - height * scale) / 2};
}

void DrawModel(const ChartModel& model, ChartCanvas& canvas) {
    canvas.Begin(model.width, model.height, model.description);
    for (const ChartPiece& piece : model.pieces) canvas.Draw(piece);
    canvas.End();
}

std::string StockChartDescription(const NamedReport& named) {
    const Report& report = named.report;
    return Label(named) + "の" + DateText(report.first_date) + "から" + DateText(report.last_date) +
           "までの終値と予想：当たった予想" + std::to_string(report.hits) + "日、外れた予想" +
           std::to_string(report.called - report.hits) + "日。";
}

void LayOutStockChart(const NamedReport& named, const TradingDays& days, ChartCanvas& canvas, Splits splits) {
    constexpr double kTop = 80, kBottom = 330, kRatioTop = 420, kRatioBottom = 590, kHeight = 690;
    using Mark = LegendRow::Mark;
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
    canvas.Begin(kWidth, kHeight, StockChartDescription(named));
    Title(canvas, layout, "ヨツバネの予想の記録　" + Label(named));

    // The prices, each called day marked as the backtest counts it.
    LegendRow prices_legend(canvas, layout, kLeft, 56);
    prices_legend.Add(Ink::kClose, "終値", Mark::kLine, 2);
    prices_legend.Add(Ink::kHit, "当たった予想（" + std::to_string(named.report.hits) + "日）", Mark::kHit);
    prices_legend.Add(Ink::kMiss, "外れた予想（" + std::to_string(named.report.called - named.report.hits) + "日）",
                      Mark::kMiss);
    for (const double price : prices.at) {
        Stroke(canvas, kLeft, price_y(price), kRight, price_y(price), Ink::kGrid);
        layout.Put(canvas, kLeft - 6, price_y(price) + 4, TickNumber(price, prices.step), TextAnchor::kEnd, 11);
    }
    DateAxis(canvas, layout, days, x_of, kBottom, kTop);
    SplitMarks(canvas, layout, named.report, days, x_of, kBottom, kTop);
    canvas.Draw(ChartPolyline{CloseLine(days.size(), close_of, x_of, price_y), Ink::kClose, 1.5, {}, "close"});

    // Under them, the running ratios from the tenth called day on (before
    // that they say nothing), the hit ratio with its 95 % band.
    Points hit_line, band_high, band_low, up_line, alike_line, blind_line;
    int hits = 0, rose = 0, up = 0, n = 0, moved = 0, alike = 0;
    const auto mark = [&](const Call& call) {
        const double x = x_of(call.index);
        const double y = price_y(close_of(call.index));
        if (call.hit) {
            canvas.Draw(HitMark(x, y, 2.2));
        } else {
            canvas.Draw(MissMark(x, y, 2.2));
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

    LegendRow ratio_legend(canvas, layout, kLeft, kRatioTop - 36);
    ratio_legend.Add(Ink::kHitRatio, "的中率（累計）", Mark::kLine, 2);
    ratio_legend.Add(Ink::kBand, "その95%の幅", Mark::kBand);
    ratio_legend.Add(Ink::kBlind, "当てずっぽうの期待値", Mark::kLine, 2, kLegendDash);
    LegendRow yardsticks(canvas, layout, kLeft, kRatioTop - 16);
    yardsticks.Add(Ink::kAlwaysUp, "常に上げと予想したときの的中率", Mark::kLine, 2);
    yardsticks.Add(Ink::kLikeToday, "前日と同じ向きと予想したときの的中率", Mark::kLine, 2);
    for (const double ratio : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        Stroke(canvas, kLeft, ratio_y(ratio), kRight, ratio_y(ratio), ratio == 0.5 ? Ink::kMiddleGrid : Ink::kGrid);
        layout.Put(canvas, kLeft - 6, ratio_y(ratio) + 4, TickNumber(ratio * 100, 25) + "%", TextAnchor::kEnd, 11);
    }
    DateAxis(canvas, layout, days, x_of, kRatioBottom, kRatioTop);
    canvas.Draw(Band(band_high, band_low, Ink::kBand, "hit-band"));
    canvas.Draw(ChartPolyline{std::move(blind_line), Ink::kBlind, 1.5, kLegendDash, "blind"});
    canvas.Draw(ChartPolyline{std::move(up_line), Ink::kAlwaysUp, 1.5, {}, "always-up"});
    canvas.Draw(ChartPolyline{std::move(alike_line), Ink::kLikeToday, 1.5, {}, "like-today"});
    canvas.Draw(ChartPolyline{std::move(hit_line), Ink::kHitRatio, 1.5, {}, "hit-ratio"});
    double y = kRatioBottom + 48;
    for (const std::string& line :
         Wrapped("灰色の帯は的中率の95%の幅です。帯が当てずっぽうの期待値の線にかかっているうちは、当たり外れは運で説明がつきます。",
                 12, kRight - kLeft)) {
        layout.Put(canvas, kLeft, y, line, TextAnchor::kStart, 12, "caption");
        y += 18;
    }
    canvas.End();
}

ChartModel StockChartModel(const NamedReport& named, const TradingDays& days, Splits splits) {
    Held held;
    LayOutStockChart(named, days, held, splits);
    return std::move(held.model);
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

void LayOutManyStocksChart(const std::vector<NamedReport>& reports, ChartCanvas& canvas,
                           const std::vector<Chances>* judged) {
    constexpr double kTop = 110, kBottom = 520;
    using LegendMark = LegendRow::Mark;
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
    // before it is drawn: the names that find no room beside their dots
    // are listed under it.
    Layout layout({0, 0, kWidth, 100000});
    Held texts, grid, marks_drawn, caption;
    Title(texts, layout, judged ? "一覧の銘柄ごとの的中率と見立て" : "銘柄ごとの的中率と、当てずっぽうの予想が95%収まる範囲");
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
    LegendRow legend(texts, layout, kLeft, 56);
    legend.Add(Ink::kBlind, "当てずっぽうの期待値 " + Percent(p), LegendMark::kLine, 1, kFunnelDash);
    legend.Add(Ink::kFunnel, judged ? "見立ての境目（銘柄の数を勘定に入れて）" : "その95%の範囲", LegendMark::kBand);
    LegendRow dots(texts, layout, kLeft, 76);
    if (judged) {
        dots.Add(Ink::kHit, "偶然より当たる " + std::to_string(better), LegendMark::kHit);
        dots.Add(Ink::kMiss, "偶然より外れる " + std::to_string(worse), LegendMark::kMiss);
        dots.Add(Ink::kPlain, "どちらとも言えない " + std::to_string(drawn - better - worse), LegendMark::kDot);
    } else {
        const ChanceCount count = CountChancesBelow5Percent(reports);
        dots.Add(Ink::kHit, "範囲の中の銘柄", LegendMark::kDot);
        dots.Add(Ink::kMiss, "範囲の外の銘柄", LegendMark::kDot);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.1f", count.expected());
        layout.Put(texts, kLeft, 96,
                   "偶然5%未満: " + std::to_string(count.below) + " / " + std::to_string(count.of) + " 銘柄（偶然だけでも約 " +
                       expected + "）",
                   TextAnchor::kStart, 12);
    }
    for (const double ratio : ratios.at) {
        Stroke(grid, kLeft, y_of(ratio), kRight, y_of(ratio), Ink::kGrid);
        layout.Put(texts, kLeft - 6, y_of(ratio) + 4, TickNumber(ratio * 100, ratios.step * 100) + "%", TextAnchor::kEnd, 11);
    }
    for (const double n : DayCountTicks(log_low, log_high)) {
        Held label;
        if (!layout.Put(label, x_of(n), kBottom + 18, std::to_string(static_cast<long long>(n)), TextAnchor::kMiddle, 11)) {
            continue;
        }
        Stroke(grid, x_of(n), kTop, x_of(n), kBottom, Ink::kDateGrid);
        Stroke(grid, x_of(n), kBottom, x_of(n), kBottom + 5, Ink::kAxis);
        label.DrawOn(grid);
    }
    layout.Put(texts, (kLeft + kRight) / 2, kBottom + 40, "予想して翌日に動いた日数（対数目盛）", TextAnchor::kMiddle, 12);
    layout.Put(texts, kLeft - 60, kTop - 6, "的中率", TextAnchor::kStart, 12);

    // The dots, and beside each the stock, for all when they are few, else
    // for those outside the band alone.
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
        std::string tip = label + "　" + Percent(ratio);
        const bool outside = mark == Mark::kOutside || mark == Mark::kBetter || mark == Mark::kWorse;
        const auto dot = [&](std::string_view kind, Ink ink) {
            marks_drawn.Draw(ChartDot{{x, y}, 4, ink, 0.8, kind, std::move(tip)});
        };
        switch (mark) {
            case Mark::kInside: dot("stock", Ink::kHit); break;
            case Mark::kOutside: dot("stock outside", Ink::kMiss); break;
            case Mark::kBetter: dot("stock better", Ink::kHit); break;
            case Mark::kNeither: dot("stock", Ink::kPlain); break;
            case Mark::kWorse: marks_drawn.Draw(ChartCross{{x, y}, 4, Ink::kMiss, "mark", std::move(tip), "stock worse"}); break;
            case Mark::kNone: break;
        }
        if (!outside && drawn > 30) continue;
        const std::string shown = Shortened(label, 11, 160);
        bool placed = false;
        for (const auto& [dx, dy, anchor] :
             {std::tuple{7.0, 4.0, TextAnchor::kStart}, std::tuple{-7.0, 4.0, TextAnchor::kEnd},
              std::tuple{6.0, -7.0, TextAnchor::kStart}, std::tuple{-6.0, -7.0, TextAnchor::kEnd},
              std::tuple{6.0, 15.0, TextAnchor::kStart}, std::tuple{-6.0, 15.0, TextAnchor::kEnd},
              std::tuple{0.0, -9.0, TextAnchor::kMiddle}, std::tuple{0.0, 19.0, TextAnchor::kMiddle}}) {
            if (!TextBox(x + dx, y + dy, shown, anchor, 11).Inside(plot)) continue;
            placed = layout.Put(texts, x + dx, y + dy, shown, anchor, 11, "stock-label");
            if (placed) break;
        }
        if (!placed) {
            unplaced.push_back(Shortened(label, 11, 300) + " " + Percent(ratio) + "（" + std::to_string(named.report.called) + "日）");
        }
    }

    double y = kBottom + 66;
    const char* explained =
        judged ? "薄い帯の縁は、一覧の銘柄の数を勘定に入れて、偶然より当たる・外れると見立てる境目です（全銘柄の上げ下げの"
                 "割合で引いた目安）。点の色と形は一覧の見立てそのもので、見立ては銘柄ごとの上げ下げの割合で測るので、"
                 "縁の近くでは帯と少し違うことがあります。"
               : "薄い帯は、当てずっぽうに予想しても的中率が95%の確率で収まる範囲で、帯より上の銘柄がおおよそ偶然5%未満に"
                 "あたりますが、偶然5%未満は銘柄ごとの上げ下げの割合で測るので、その数は帯の外の数と少し違うことがあります。";
    for (const std::string& line : Wrapped(explained, 12, kRight - kLeft)) {
        layout.Put(caption, kLeft, y, line, TextAnchor::kStart, 12, "caption");
        y += 18;
    }
    if (!unplaced.empty()) {
        y += 8;
        // With 30 dots or fewer every one is named beside it where it can be.
        const char* heading = drawn <= 30 ? "点のそばに書ききれなかった銘柄:"
                              : judged     ? "点のそばに書ききれなかった、偶然と見分けられた銘柄:"
                                           : "点のそばに書ききれなかった範囲の外の銘柄:";
        layout.Put(caption, kLeft, y, heading, TextAnchor::kStart, 12);
        y += 18;
        for (const std::string& name : unplaced) {
            if (layout.Put(caption, kLeft + 12, y, name, TextAnchor::kStart, 11, "stock-list")) y += 16;
        }
    }

    canvas.Begin(kWidth, y + 12, description);
    Points upper, lower;
    for (int step = 0; step <= 100; ++step) {
        const double n = std::pow(10.0, log_low + (log_high - log_low) * step / 100);
        upper.push_back({x_of(n), y_of(p + z_up * spread(n))});
        lower.push_back({x_of(n), y_of(p - z_down * spread(n))});
    }
    canvas.Draw(Band(upper, lower, Ink::kFunnel, "funnel"));
    grid.DrawOn(canvas);
    Stroke(canvas, kLeft, y_of(p), kRight, y_of(p), Ink::kBlind, 1, kFunnelDash);
    Stroke(canvas, kLeft, kBottom, kRight, kBottom, Ink::kAxis);
    marks_drawn.DrawOn(canvas);
    texts.DrawOn(canvas);
    caption.DrawOn(canvas);
    canvas.End();
}

}  // namespace backtest
