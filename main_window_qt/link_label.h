#pragma once

// A text link that behaves like a button to the mouse, the keyboard and
// screen readers: Tab reaches it, it shows a focus mark, Enter or Space
// activate it, and assistive technology sees a button that can be pressed.
// A double-click counts as one click.

#include <QAbstractButton>

class LinkLabel : public QAbstractButton {
    Q_OBJECT

public:
    LinkLabel(const QString& text, QWidget* parent);

    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Qt::Alignment alignment_ = Qt::AlignHCenter | Qt::AlignTop;
};
