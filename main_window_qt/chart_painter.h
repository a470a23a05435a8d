#pragma once

// A laid-out picture drawn with a QPainter: into a window's pane, or a
// QImage in a test. The picture keeps its proportions, scaled to fit
// `target` and centred in it.

#include <QRectF>

#include "reports/chart_model.h"

class QPainter;

void PaintChart(QPainter& painter, const backtest::ChartModel& model, const QRectF& target);

// Where the picture's point (`x`, `y`) falls in `target`, as PaintChart
// places it.
QPointF PlaceInTarget(const backtest::ChartModel& model, const QRectF& target, double x, double y);
