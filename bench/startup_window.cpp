// The window program as it starts, with the site root as its argument. It
// reports its first paint and the moment the page's pixels show in the panel
// (a page whose background is #ff8000), and closes on a line "close" on
// standard input.

#include <QApplication>
#include <QTimer>

#include "bench/first_paint.h"
#include "main_window_qt/browser_panel.h"
#include "main_window_qt/form1.h"

int main(int argc, char* argv[]) {
    BrowserPanel::PrepareProcess();
    QApplication app(argc, argv);
    Form1 window{QUrl(QString::fromLocal8Bit(argv[argc - 1]))};
    new FirstPaintReporter(&window);
    window.show();

    QWidget* panel = window.findChild<QWidget*>("Web");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (panel->grab().toImage().pixelColor(panel->rect().center()) != QColor(0xff, 0x80, 0)) return;
        poll.stop();
        ReportNow("page-visible");
    });
    // Polling begins after the first paint, so that it does not slow it down.
    QTimer::singleShot(0, &window, [&] { poll.start(5); });
    return RunUntilClosed(app, window);
}
