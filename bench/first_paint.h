#pragma once

// What the start-up benchmark (startup.py) reads from its programs: lines
// "EVENT NS" on standard output, NS being CLOCK_MONOTONIC in nanoseconds, and
// a line "close" on standard input that closes the window.

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

inline void ReportNow(const char* event) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%s %lld\n", event,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
}

// Reports "first-paint" once `window` has been painted and flushed for the
// first time: the timer fires after the paint that triggered it has reached
// the screen.
class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            QTimer::singleShot(0, this, [] { ReportNow("first-paint"); });
        }
        return false;
    }

private:
    bool reported_ = false;
};

inline int RunUntilClosed(QApplication& app, QWidget& window) {
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] { window.close(); });
    return app.exec();
}
