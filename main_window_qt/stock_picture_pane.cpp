#include "main_window_qt/stock_picture_pane.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "main_window_qt/chart_painter.h"

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

StockPicturePane::StockPicturePane(QWidget* parent) : QWidget(parent) {
    setObjectName("StockPicture");
    setAccessibleName(FromUtf8(kPictureName));
    setMinimumHeight(120);
    // Reached by Tab, so that a screen reader's user hears what it shows.
    setFocusPolicy(Qt::TabFocus);
    Say(kPictureNone);
}

StockPicturePane::~StockPicturePane() = default;

void StockPicturePane::Show(const StockOfRow& stock) {
    model_.reset();
    drawn_ = {};
    Say(kPictureReading);
    // The reading thread only posts a call here; a loading let go stops its calls first.
    loading_ = std::make_unique<PictureLoading>(stock, [this] {
        QMetaObject::invokeMethod(this, &StockPicturePane::Take, Qt::QueuedConnection);
    });
}

void StockPicturePane::Clear() {
    loading_.reset();
    model_.reset();
    drawn_ = {};
    Say(kPictureNone);
}

void StockPicturePane::Take() {
    if (!loading_) return;
    std::optional<StockPicture> picture = loading_->Take();
    if (!picture) return;
    loading_.reset();
    if (!picture->model) return Say(picture->fault);
    model_ = std::move(picture->model);
    drawn_ = {};
    message_.clear();
    setAccessibleDescription(FromUtf8(model_->description));
    update();
    emit pictureShown();
}

void StockPicturePane::Say(std::string_view text) {
    message_ = FromUtf8(text);
    setAccessibleDescription(message_);
    update();
}

QPointF StockPicturePane::PlaceOf(double x, double y) const {
    return model_ ? PlaceInTarget(*model_, QRectF(rect()), x, y) : QPointF();
}

void StockPicturePane::resizeEvent(QResizeEvent* event) {
    drawn_ = {};
    QWidget::resizeEvent(event);
}

void StockPicturePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!model_) {
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    if (drawn_.size() != size() * devicePixelRatio()) {
        drawn_ = QPixmap(size() * devicePixelRatio());
        drawn_.setDevicePixelRatio(devicePixelRatio());
        drawn_.fill(palette().color(QPalette::Window));
        QPainter picture(&drawn_);
        PaintChart(picture, *model_, QRectF(rect()));
    }
    painter.drawPixmap(0, 0, drawn_);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
