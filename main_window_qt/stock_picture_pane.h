#pragma once

// The pane under the list that draws the stock the window holds: its
// closes, every verdict a hit or a miss, the running hit ratio. Its days are
// read on a thread of their own; meanwhile the pane says it is reading, and
// a stock chosen after it replaces the one being read.

#include <QPixmap>
#include <QWidget>

#include "main_window/stock_picture.h"

class StockPicturePane : public QWidget {
    Q_OBJECT

public:
    explicit StockPicturePane(QWidget* parent);
    ~StockPicturePane() override;

    void Show(const StockOfRow& stock);
    // Back to saying how to choose a stock: a new opening.
    void Clear();

    // The picture shown; none while reading, before any, or with a fault.
    const backtest::ChartModel* model() const { return shown_.model(); }
    // Where the picture's point falls in the pane.
    QPointF PlaceOf(double x, double y) const;

signals:
    void pictureShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Take();
    // What is shown changed: said again to a screen reader, and drawn.
    void Changed();

    ShownPicture shown_;
    QPixmap drawn_;  // the picture at the pane's size, drawn once for each
};
