#include "main_window_qt/title_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

bool Sized(Qt::WindowStates states) { return states & (Qt::WindowMaximized | Qt::WindowFullScreen); }

}  // namespace

TitleBar::TitleBar(QWidget* window)
    : QWidget(window), close_(new QToolButton(this)), fixedSize_(window->size()) {
    setObjectName("TitleBar");
    setGeometry(0, 0, window->width(), kHeight);
    close_->setObjectName("close");
    close_->setText("✕");
    close_->setAccessibleName("閉じる");
    close_->setToolTip("閉じる");
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setGeometry(width() - kHeight, 0, kHeight, kHeight);
    connect(close_, &QAbstractButton::clicked, window, &QWidget::close);
    connect(window, &QWidget::windowTitleChanged, this, qOverload<>(&QWidget::update));

    window->winId();  // creates the native window, whose state requests are watched
    connect(window->windowHandle(), &QWindow::windowStateChanged, this, &TitleBar::StateRequested);
    window->windowHandle()->installEventFilter(this);
}

// Runs as the request leaves, before the compositor answers it.
void TitleBar::StateRequested(Qt::WindowState state) {
    if (!Sized(state)) return;
    window()->setMinimumSize(0, 0);
    window()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The native window hears of every state the compositor applies; the widget
// only of those it did not ask for itself. The compositor takes the normal
// state back only once the window has shown itself at the size it was given,
// so the state is undone after the next expose has been painted.
bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
    QWindow* native = window()->windowHandle();
    if (watched != native) return false;
    if (event->type() == QEvent::WindowStateChange && event->spontaneous()) {
        if (Sized(native->windowStates())) {
            undoPending_ = true;
        } else {
            window()->setFixedSize(fixedSize_);
        }
    } else if (event->type() == QEvent::Expose && undoPending_) {
        undoPending_ = false;
        QTimer::singleShot(0, this, [this] { window()->setWindowState(Qt::WindowNoState); });
    }
    return false;
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xe8, 0xe8, 0xe8));
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.drawText(rect().adjusted(8, 0, -kHeight, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     window()->windowTitle());
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && window()->windowHandle() != nullptr) {
        window()->windowHandle()->startSystemMove();
    }
}

// Title bars usually maximize on a double-click; this window has one size.
void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
