/*
 * Shows the chart of one stock in a pane under the list. Show hands the stock to ShownPicture
 * together with a callback that posts Take to this pane's event loop. Take lets ShownPicture
 * settle what it holds, and Changed then refreshes the screen reader's description and asks for a
 * repaint. The paint draws ShownPicture's message while there is no model; once there is one, it
 * draws the chart into a cached pixmap that is kept until the content or the size changes.
 */
#include "main_window_qt/stock_picture_pane.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "main_window_qt/chart_painter.h"

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A screen reader hears the pane as a picture (an image in AT-SPI), not as
// an empty panel.
QAccessibleInterface* PictureAccessible(const QString& class_name, QObject* object) {
    // Qt asks the factory about every accessible object it builds; a null answer leaves every
    // class but this one to Qt's own interfaces.
    if (class_name != QLatin1String("StockPicturePane") || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

}  // namespace

StockPicturePane::StockPicturePane(QWidget* parent) : QWidget(parent) {
    // The static is initialised only on the first pane built, so the factory is installed once
    // however many panes exist.
    static const bool accessible_as_picture = (QAccessible::installFactory(PictureAccessible), true);
    (void)accessible_as_picture;
    setObjectName("StockPicture");
    setAccessibleName(FromUtf8(kPictureName));
    setMinimumHeight(120);
    // Reached by Tab, so that a screen reader's user hears what it shows.
    setFocusPolicy(Qt::TabFocus);
    // The empty ShownPicture's description and message are given at once.
    Changed();
}

StockPicturePane::~StockPicturePane() = default;

void StockPicturePane::Show(const StockOfRow& stock) {
    // The reading thread only posts a call here; a loading let go stops its calls first.
    shown_.Show(stock, [this] { QMetaObject::invokeMethod(this, &StockPicturePane::Take, Qt::QueuedConnection); });
    Changed();
}

void StockPicturePane::Clear() {
    shown_.Clear();
    Changed();
}

void StockPicturePane::Take() {
    // Only a true answer from ShownPicture redraws the pane or emits.
    if (!shown_.Take()) return;
    Changed();
    if (shown_.model() != nullptr) emit pictureShown();
}

void StockPicturePane::Changed() {
    // A null pixmap never matches the pane's size, so the next paint draws the chart again.
    drawn_ = {};
    setAccessibleDescription(FromUtf8(shown_.description()));
    update();
}

QPointF StockPicturePane::PlaceOf(double x, double y) const {
    return shown_.model() ? PlaceInTarget(*shown_.model(), QRectF(rect()), x, y) : QPointF();
}

void StockPicturePane::resizeEvent(QResizeEvent* event) {
    drawn_ = {};
    QWidget::resizeEvent(event);
}

void StockPicturePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const backtest::ChartModel* model = shown_.model();
    if (model == nullptr) {
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, FromUtf8(shown_.said()));
        return;
    }
    // The comparison is in device pixels: a 400×200 pane at ratio 2 needs an 800×400 pixmap.
    if (drawn_.size() != size() * devicePixelRatio()) {
        drawn_ = QPixmap(size() * devicePixelRatio());
        // With its ratio set, the pixmap drawn at (0, 0) covers the logical rectangle and not
        // twice it.
        drawn_.setDevicePixelRatio(devicePixelRatio());
        drawn_.fill(palette().color(QPalette::Window));
        QPainter picture(&drawn_);
        PaintChart(picture, *model, QRectF(rect()));
    }
    painter.drawPixmap(0, 0, drawn_);
    // The focus frame is not part of the cache and is drawn over it on each paint.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
