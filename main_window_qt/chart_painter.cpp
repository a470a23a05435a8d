/*
 * Draws a laid-out chart with a QPainter. PaintChart wraps the painter in a QtCanvas and passes it
 * to DrawModel. The canvas's Begin saves the painter's state and sets a translation and scale
 * taken from FitChart, so each piece is drawn in the picture's own units. Draw sends each piece
 * through std::visit to the Paint overload for its shape, and End restores the saved state.
 * PlaceInTarget uses the same FitChart call, so the point it returns lands where PaintChart drew
 * it.
 */
#include "main_window_qt/chart_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <variant>

namespace {

using namespace backtest;

QColor QtColour(Ink ink, double opacity = 1) {
    const Rgb rgb = backtest::ColourOf(ink);
    QColor colour(rgb.red, rgb.green, rgb.blue);
    // The opacity becomes the colour's alpha, so 0.5 gives a half-transparent brush.
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QPolygonF Polygon(const std::vector<ChartPoint>& points) {
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const ChartPoint& point : points) polygon << QPointF(point.x, point.y);
    return polygon;
}

// Draws each piece in the picture's own units: the painter is scaled.
class QtCanvas final : public ChartCanvas {
public:
    QtCanvas(QPainter& painter, const QRectF& target) : painter_(painter), target_(target) {}

    void Begin(double width, double height, std::string_view) override {
        painter_.save();
        painter_.setRenderHint(QPainter::Antialiasing);
        // The translation must come before the scale: the offset is in target pixels, and
        // everything after it is in picture units.
        const ChartFit fit = FitChart(width, height, target_.left(), target_.top(), target_.width(), target_.height());
        painter_.translate(fit.left, fit.top);
        painter_.scale(fit.scale, fit.scale);
        // Paper covers the whole picture, not the whole target, so any margin left by centring
        // keeps whatever the caller drew there.
        painter_.fillRect(QRectF(0, 0, width, height), QtColour(Ink::kPaper));
    }
    void Draw(const ChartPiece& piece) override {
        std::visit([this](const auto& shape) { Paint(shape); }, piece);
    }
    // Restoring here pairs with the save in Begin, so the caller's pen, brush and transform come
    // back unchanged.
    void End() override { painter_.restore(); }

private:
    void Stroke(Ink ink, double width, Dash dash) {
        QPen pen(QtColour(ink), width);
        // Qt measures dash lengths in pen widths, so picture units are divided by the width. For
        // example, on 4 and off 2 at width 2 become {2, 1}. A dash whose on length is zero draws a
        // solid line.
        if (dash.on > 0) pen.setDashPattern({dash.on / width, dash.off / width});
        painter_.setPen(pen);
        painter_.setBrush(Qt::NoBrush);
    }
    void Fill(Ink ink, double opacity = 1) {
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(QtColour(ink, opacity));
    }
    void Paint(const ChartLine& line) {
        Stroke(line.ink, line.width, line.dash);
        painter_.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
    }
    void Paint(const ChartPolyline& line) {
        Stroke(line.ink, line.width, line.dash);
        painter_.drawPolyline(Polygon(line.points));
    }
    void Paint(const ChartArea& area) {
        Fill(area.ink);
        painter_.drawPolygon(Polygon(area.outline));
    }
    void Paint(const ChartBox& box) {
        Fill(box.ink);
        painter_.drawRect(QRectF(box.corner.x, box.corner.y, box.width, box.height));
    }
    void Paint(const ChartDot& dot) {
        Fill(dot.ink, dot.opacity);
        painter_.drawEllipse(QPointF(dot.centre.x, dot.centre.y), dot.radius, dot.radius);
    }
    void Paint(const ChartCross& cross) {
        const CrossArms arms = ArmsOf(cross);
        // An empty Dash is passed, so the arms are drawn by the solid-line branch of Stroke.
        Stroke(cross.ink, arms.width, {});
        for (const auto& [from, to] : arms.strokes) painter_.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
    }
    void Paint(const ChartText& text) {
        QFont font = painter_.font();
        // The size is truncated to a whole pixel, and never below 1. For example, 0.6 gives 1.
        font.setPixelSize(std::max(1, static_cast<int>(text.size)));
        painter_.setFont(font);
        painter_.setPen(QtColour(text.ink));
        const QString shown = FromUtf8(text.text);
        const double width = QFontMetricsF(font).horizontalAdvance(shown);
        // The text at x = 100 with a width of 40 starts at 100 for kStart, at 60 for kEnd, and at
        // 80 otherwise (centred).
        const double left = text.anchor == TextAnchor::kStart ? text.at.x
                            : text.anchor == TextAnchor::kEnd ? text.at.x - width
                                                              : text.at.x - width / 2;
        // The y coordinate is the text's baseline.
        painter_.drawText(QPointF(left, text.at.y), shown);
    }

    QPainter& painter_;
    QRectF target_;
};

}  // namespace

void PaintChart(QPainter& painter, const ChartModel& model, const QRectF& target) {
    QtCanvas canvas(painter, target);
    DrawModel(model, canvas);
}

QPointF PlaceInTarget(const ChartModel& model, const QRectF& target, double x, double y) {
    const ChartPoint at =
        FitChart(model.width, model.height, target.left(), target.top(), target.width(), target.height()).At({x, y});
    return {at.x, at.y};
}
