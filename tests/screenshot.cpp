// Saves a picture of the window after a forecast on a worked example, with a
// local advertisement page in the panel: the screenshot the README and the
// AppStream metadata show. Given a price file, the window reads it instead,
// and the picture shows the verdict's tool tip with its record under it.
// Given a folder and a second picture, that one is the list of its stocks,
// its first stock chosen and drawn under it.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "main_window_qt/browser_panel.h"
#include "main_window_qt/form1.h"
#include "main_window_qt/stock_picture_pane.h"
#include "tests/loopback_server.h"

namespace {

const char* const kAdvertisement = R"(<!doctype html>
<html><head><meta charset="utf-8"><style>
body { margin: 0; font-family: "IPAPGothic", sans-serif; background: #fff8e1; color: #1a237e; }
h1 { margin: 0; padding: 12px 10px; font-size: 17px; background: #1a237e; color: #fff; }
p { margin: 12px 10px; font-size: 13px; line-height: 1.6; }
.badge { display: inline-block; margin: 4px 10px; padding: 6px 10px; border-radius: 4px;
         background: #2faa4a; color: #fff; font-size: 13px; }
</style></head><body>
<h1>ヨツバネ ニュース</h1>
<p>毎日の終値と出来高を入力するだけで、明日の見通しがわかります。</p>
<span class="badge">新バージョン公開中</span>
<p>ご意見・ご感想をお待ちしております。</p>
</body></html>)";

// The window, and the verdict's tool tip drawn where it shows when the
// pointer rests on the verdict: a tool tip is a window of its own, which a
// grab of the main window leaves out.
QPixmap WithVerdictToolTip(Form1& window) {
    const auto* verdict = window.findChild<QLabel*>(QString::fromUtf8("予想"));
    QLabel tip(verdict->toolTip());
    tip.setPalette(QToolTip::palette());
    tip.setFont(QToolTip::font());
    tip.setAutoFillBackground(true);
    tip.setFrameStyle(QFrame::Box | QFrame::Plain);
    tip.setMargin(4);
    tip.adjustSize();
    const QPixmap shown = window.grab();
    const QPixmap tip_picture = tip.grab();
    const QPoint at = verdict->mapTo(&window, QPoint(16, verdict->height() + 4));
    QPixmap picture(std::max(shown.width(), at.x() + tip_picture.width()),
                    std::max(shown.height(), at.y() + tip_picture.height()));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, shown);
    painter.drawPixmap(at, tip_picture);
    return picture;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 4) {
        std::fputs("usage: screenshot OUTPUT.png [PRICE_FILE | FOLDER LIST.png]\n", stderr);
        return 2;
    }
    BrowserPanel::PrepareProcess();
    QApplication app(argc, argv);
    LoopbackServer server;
    server.Serve("/koukoku.html", kAdvertisement);
    Form1 window(server.Root());
    window.show();

    const char* entries[][2] = {{"owarine(0)", "90円"}, {"dekidaka(0)", "800"},
                                {"owarine(1)", "100"},  {"dekidaka(1)", "1,000"},
                                {"owarine(2)", "95"},   {"dekidaka(2)", "1200"}};
    for (const auto& [name, text] : entries) {
        window.findChild<QLineEdit*>(QString::fromUtf8(name))->setText(QString::fromUtf8(text));
    }
    window.findChild<QPushButton*>("yosoku")->click();
    if (argc >= 3) window.OpenPriceFile(QFile::decodeName(argv[2]));
    // The link shows the address the program is built with, not the local server's.
    window.findChild<QAbstractButton*>("Label3")->setText(QStringLiteral(YOTSUBANE_SITE_URL));

    int status = 1;
    const auto save = [&] {
        const QPixmap picture = argc == 3 ? WithVerdictToolTip(window) : window.grab();
        status = picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        if (argc == 4) {
            auto* list = window.findChild<QWidget*>("StockList");
            status = list != nullptr && list->grab().save(QString::fromLocal8Bit(argv[3])) ? status : 1;
        }
        app.quit();
    };
    // The list as wide as its columns and their contents, as on a screen
    // with room for them: the virtual screen here is 800 pixels wide.
    const auto widen_list = [&] {
        auto* table = window.findChild<QTableView*>("StockTable");
        if (table == nullptr) return save();
        QHeaderView* header = table->horizontalHeader();
        const int file = header->count() - 1;
        const int columns = header->length() - header->sectionSize(file) +
                            std::max(header->sectionSize(file), static_cast<QAbstractItemView*>(table)->sizeHintForColumn(file));
        QWidget* list = table->window();
        list->resize(list->width() - table->viewport()->width() + columns, 600);
        auto* picture = list->findChild<StockPicturePane*>();
        QObject::connect(picture, &StockPicturePane::pictureShown, &window, [&] { QTimer::singleShot(300, &window, save); });
        table->setCurrentIndex(table->model()->index(0, 0));
        emit table->activated(table->currentIndex());
    };
    // Served means about to be shown; give the page a moment to paint.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (server.Requests("/koukoku.html") == 0) return;
        poll.stop();
        QTimer::singleShot(1500, &window, argc == 4 ? std::function<void()>(widen_list) : std::function<void()>(save));
    });
    poll.start(100);
    QTimer::singleShot(30000, &app, [&] { app.exit(1); });
    app.exec();
    return status;
}
