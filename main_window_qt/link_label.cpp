#include "main_window_qt/link_label.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    const QRect textRect =
        painter.fontMetrics().boundingRect(rect(), static_cast<int>(alignment_), text());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), static_cast<int>(alignment_), text());
    if (hasFocus()) {
        // Dotted, in the window's text colour: the link's own blue would not
        // show on the dark background.
        painter.setPen(QPen(palette().color(QPalette::Window).lightness() < 128 ? Qt::white
                                                                                 : Qt::black,
                            1, Qt::DotLine));
        painter.drawRect(textRect.adjusted(-2, 0, 1, -1).intersected(rect().adjusted(0, 0, -1, -1)));
    }
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    // QAbstractButton answers Space itself; Enter opens the link as in a browser.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat()) click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// The second press of a double-click would otherwise count as a second click.
void LinkLabel::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
