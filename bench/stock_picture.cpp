// The picture under the list as a user meets it: a folder of stocks of ten
// years each (2,500 trading days) listed, then row after row chosen with
// Enter. For each choice, the time from Enter until the stock is drawn on
// screen (its file read again, laid out and painted); and the window
// process's PSS with the list alone and with a picture shown. Prints one
// line of figures: the median and the slowest of the choices.
//
// usage: stock_picture PATH ROWS [CHOICES]   (a folder or a market file; the
// rows it lists; how many to choose, from the first: all unless given)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/pss.h"
#include "main_window_qt/browser_panel.h"
#include "main_window_qt/form1.h"
#include "main_window_qt/stock_picture_pane.h"

int main(int argc, char* argv[]) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: stock_picture PATH ROWS [CHOICES]\n", stderr);
        return 2;
    }
    BrowserPanel::PrepareProcess();
    QApplication app(argc, argv);
    const int rows = std::stoi(argv[2]);
    const int choices = argc == 4 ? std::stoi(argv[3]) : rows;
    Form1 window(QUrl("http://127.0.0.1:9/"));  // a closed port: the panel stays quiet
    window.show();
    window.OpenPriceFiles({QFile::decodeName(argv[1])});
    QTableView* table = nullptr;
    StockPicturePane* pane = nullptr;
    double pss_list = 0;
    std::vector<qint64> times;
    QElapsedTimer clock;
    int row = 0;
    const auto choose = [&] {
        table->setCurrentIndex(table->model()->index(row, 0));
        clock.start();
        emit table->activated(table->currentIndex());
    };
    QTimer wait;
    QObject::connect(&wait, &QTimer::timeout, [&] {
        table = window.findChild<QTableView*>("StockTable");
        if (table == nullptr || table->model()->rowCount() != rows) return;
        wait.stop();
        pane = table->window()->findChild<StockPicturePane*>();
        QObject::connect(pane, &StockPicturePane::pictureShown, [&] {
            pane->repaint();  // painted now, as the screen shows it
            times.push_back(clock.elapsed());
            if (++row < choices) return choose();
            std::sort(times.begin(), times.end());
            std::printf("drawn_median_ms %lld drawn_slowest_ms %lld pss_list_mib %.1f pss_picture_mib %.1f\n",
                        static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.back()), pss_list,
                        PssMib());
            app.quit();
        });
        QTimer::singleShot(500, &app, [&] {
            pss_list = PssMib();
            choose();
        });
    });
    wait.start(20);
    QTimer::singleShot(60000, &app, [&] { app.exit(1); });
    return app.exec();
}
