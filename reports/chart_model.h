#pragma once

// The backtest's pictures laid out once, as data: every line, mark and text
// with its place, ink and words, in a picture 900 units wide. The SVG writer
// (chart.h), the Qt window's painter and the Win32 window's painter each
// draw these pieces, so the three pictures agree mark for mark, and a change
// of the picture is made here alone.
//
// Every coordinate is finite; a text is UTF-8 as the file gave it, which a
// painter shows as it can (the SVG writer makes it XML).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "counting/counting.h"
#include "counting/statistics.h"
#include "reports/report_writer.h"

namespace backtest {

// What a piece is drawn in, by its meaning, so that a painter may put the
// system's colours in their place (Windows' high contrast) and keep hits
// and misses, lines and their paper apart.
enum class Ink : std::uint8_t {
    kPaper, kText, kGrid, kMiddleGrid, kDateGrid, kAxis, kClose, kHit, kMiss, kPlain, kBand, kFunnel, kBlind,
    kAlwaysUp, kLikeToday, kHitRatio, kSplit, kCount
};
struct Rgb {
    std::uint8_t red, green, blue;
};
// The picture's own colours, by Ink.
inline constexpr std::array<Rgb, static_cast<std::size_t>(Ink::kCount)> kInkColours = {{
    {0xff, 0xff, 0xff}, {0x00, 0x00, 0x00}, {0xe4, 0xe4, 0xe4}, {0xbb, 0xbb, 0xbb}, {0xee, 0xee, 0xee},
    {0x99, 0x99, 0x99}, {0x55, 0x55, 0x55}, {0x1b, 0x9e, 0x77}, {0xd9, 0x5f, 0x02}, {0x8c, 0x8c, 0x8c},
    {0xc9, 0xc9, 0xc9}, {0xe8, 0xe8, 0xf4}, {0x75, 0x70, 0xb3}, {0xe7, 0x29, 0x8a}, {0x1f, 0x78, 0xb4},
    {0x11, 0x11, 0x11}, {0xb3, 0x58, 0x06},
}};
constexpr Rgb ColourOf(Ink ink) { return kInkColours[static_cast<std::size_t>(ink)]; }

struct ChartPoint {
    double x = 0, y = 0;
};
// A dashed stroke's dash and gap; none for a solid one.
struct Dash {
    double on = 0, off = 0;
};

// A straight stroke.
struct ChartLine {
    ChartPoint from, to;
    Ink ink = Ink::kText;
    double width = 1;
    Dash dash{};
    std::string_view kind{};  // what it is, for a reader of the SVG ("split")
};
// A run of strokes through its points.
struct ChartPolyline {
    std::vector<ChartPoint> points;
    Ink ink = Ink::kText;
    double width = 1.5;
    Dash dash{};
    std::string_view kind{};
};
// A filled area within its outline, drawn without a stroke.
struct ChartArea {
    std::vector<ChartPoint> outline;
    Ink ink = Ink::kText;
    std::string_view kind{};
};
// A filled box (a legend's band).
struct ChartBox {
    ChartPoint corner;
    double width = 0, height = 0;
    Ink ink = Ink::kText;
};
// A filled circle: a hit, a stock's mark, a legend's dot.
struct ChartDot {
    ChartPoint centre;
    double radius = 0;
    Ink ink = Ink::kText;
    double opacity = 1;
    std::string_view kind{};
    std::string tip{};  // what pointing at it says: the stock and its ratio
};
// A diagonal cross: a miss, so that it differs from a hit in shape as well
// as in ink, drawn as CrossArms gives it.
struct ChartCross {
    ChartPoint centre;
    double radius = 0;
    Ink ink = Ink::kText;
    std::string_view kind{};
    std::string tip{};
    std::string_view group{};  // with a tip, the kind of the group holding both
};
enum class TextAnchor : std::uint8_t { kStart, kMiddle, kEnd };
// A line of text whose baseline starts, centres or ends at `at`.
struct ChartText {
    ChartPoint at;
    std::string text;
    TextAnchor anchor = TextAnchor::kStart;
    double size = 0;
    std::string_view kind{};
    Ink ink = Ink::kText;
};
using ChartPiece = std::variant<ChartLine, ChartPolyline, ChartArea, ChartBox, ChartDot, ChartCross, ChartText>;

// Takes a picture's pieces as they are laid out, in drawing order, so that a
// long history need never be held whole. Begin comes first, once: the
// picture's size on paper filled with Ink::kPaper, and what it shows in one
// sentence (what a screen reader says of it); End last. May throw, which
// ends the picture.
class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;
    virtual void Begin(double width, double height, std::string_view description) = 0;
    virtual void Draw(const ChartPiece& piece) = 0;
    virtual void End() = 0;
};

// A picture held whole, as a window keeps it to paint again.
struct ChartModel {
    double width = 0, height = 0;
    std::string description;
    std::vector<ChartPiece> pieces;
};

// Hands a held picture to a canvas.
void DrawModel(const ChartModel& model, ChartCanvas& canvas);

// A cross's two strokes, each from one end to the other, and their width:
// its arms reach 1.2 radii from the centre, 0.8 radii thick.
struct CrossArms {
    std::array<std::array<ChartPoint, 2>, 2> strokes;
    double width;
};
CrossArms ArmsOf(const ChartCross& cross);

// A picture `width` by `height` fitted into a box: scaled to fit, its
// proportions kept, centred. Where a point of the picture falls in it.
struct ChartFit {
    double scale, left, top;
    ChartPoint At(ChartPoint point) const { return {left + point.x * scale, top + point.y * scale}; }
};
ChartFit FitChart(double width, double height, double box_left, double box_top, double box_width, double box_height);

// One stock: its closes over time on the latest scale, its splits marked,
// every called day a hit (ChartDot of kind "hit") or a miss (ChartCross of
// kind "miss"); under them the running hit ratio and its 95 % band beside
// the running "always up" ratio, the "like the day before" ratio and the
// ratio a blind forecaster calling in the rules' proportions would expect.
// `days` are the stock's, as RunBacktest takes them, counted as `splits`
// asks; at least one.
void LayOutStockChart(const NamedReport& named, const TradingDays& days, ChartCanvas& canvas,
                      Splits splits = Splits::kTaken);
ChartModel StockChartModel(const NamedReport& named, const TradingDays& days, Splits splits = Splits::kTaken);

// What a stock's picture shows, in one sentence: the stock as the list shows
// it, the period, how many verdicts hit and missed.
std::string StockChartDescription(const NamedReport& named);

// Many stocks: one mark per report that called any day (of kind "stock"),
// its hit ratio against its called days, inside the funnel within which a
// blind forecaster, calling in the pooled proportions, stays 95 % of the
// time. Given `judged`, each report's chances judged together (a list's),
// the funnel's edges are where the list's labels part from chance after
// allowing for the number of stocks, and each mark is its label: a dot of
// kind "stock better", a cross in a group of kind "stock worse", a grey dot.
void LayOutManyStocksChart(const std::vector<NamedReport>& reports, ChartCanvas& canvas,
                           const std::vector<Chances>* judged = nullptr);

}  // namespace backtest
