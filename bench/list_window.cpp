// The list as a user opening a market meets it: how long until every row
// shows, how late the window's event loop runs meanwhile (a timer due every
// 5 ms), and the window process's PSS idle and with the list loaded. Prints
// one line of figures for bench/list_window.py.
//
// usage: list_window PATH ROWS   (a price file or a folder; the rows it lists)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <string>

#include "bench/pss.h"
#include "main_window_qt/browser_panel.h"
#include "main_window_qt/form1.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: list_window PATH ROWS\n", stderr);
        return 2;
    }
    BrowserPanel::PrepareProcess();
    QApplication app(argc, argv);
    const QString path = QFile::decodeName(argv[1]);
    const int rows = std::stoi(argv[2]);
    Form1 window(QUrl("http://127.0.0.1:9/"));  // a closed port: the panel stays quiet
    window.show();
    double idle = 0;
    qint64 shown_ms = -1;
    qint64 latest_tick = 0;
    qint64 worst_gap = 0;
    QElapsedTimer clock;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst_gap = std::max(worst_gap, now - latest_tick);
        latest_tick = now;
        const auto* table = window.findChild<QTableView*>("StockTable");
        if (shown_ms < 0 && table != nullptr && table->model()->rowCount() == rows) {
            shown_ms = now;
            QTimer::singleShot(500, &app, [&] {
                std::printf("shown_ms %lld worst_gap_ms %lld pss_idle_mib %.1f pss_loaded_mib %.1f\n",
                            static_cast<long long>(shown_ms), static_cast<long long>(worst_gap), idle, PssMib());
                app.quit();
            });
        }
    });
    // Two seconds to settle (the panel's engine starts), then the opening.
    QTimer::singleShot(2000, &window, [&] {
        idle = PssMib();
        clock.start();
        ticks.start(5);
        window.OpenPriceFiles({path});
    });
    QTimer::singleShot(120000, &app, [&] { app.exit(1); });
    const int status = app.exec();
    std::fflush(stdout);
    std::_Exit(status);
}
