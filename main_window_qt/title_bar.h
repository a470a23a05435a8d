#pragma once

// The frame a fixed-size window draws for itself where the window system
// leaves decorations to the program (Wayland): a title bar with the caption
// and a close box, nothing to minimize or maximize. Dragging it moves the
// window; a double-click does nothing.
//
// It also keeps a maximize or full-screen request, from wherever it comes,
// from ending the program: the compositor sizes the window for that state and
// takes any other size as a protocol error, so the window lets itself be
// sized so, then returns to its normal state and its one size.

#include <QWidget>

class QToolButton;

class TitleBar : public QWidget {
    Q_OBJECT

public:
    // Call once `window` has its fixed size, before it is shown.
    explicit TitleBar(QWidget* window);

    static constexpr int kHeight = 26;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void StateRequested(Qt::WindowState state);

    QToolButton* close_;
    QSize fixedSize_;
    bool undoPending_ = false;
};
