// The list (一覧) used from the keyboard, as an investor going down 30
// stocks would: type-ahead, Enter, sorting by a header, the chosen row
// marked, the title naming the file, and the window answering while a file
// that never ends is read.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include <sys/stat.h>

#include "main_window/form1_design.h"
#include "main_window/stock_picture.h"
#include "main_window/stock_rows.h"
#include "main_window_qt/form1.h"
#include "main_window_qt/stock_list_window.h"
#include "main_window_qt/stock_picture_pane.h"
#include "reports/stock_list.h"
#include "tests/loopback_server.h"

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Six days of closes, as a user's export of one stock has them.
QByteArray Export(const QList<int>& closes) {
    QByteArray text = "日付,終値,出来高\n";
    for (qsizetype day = 0; day < closes.size(); ++day) {
        text += QStringLiteral("2024-01-%1,%2,%3\n").arg(day + 4, 2, 10, QChar('0')).arg(closes[day]).arg(1000 + 10 * day).toUtf8();
    }
    return text;
}

// Sixty days split 1:5 on the thirtieth: the closes fall to a fifth as the
// volume grows fivefold.
QByteArray SplitExport() {
    QByteArray text = "日付,終値,出来高\n";
    for (int day = 0; day < 60; ++day) {
        const bool after = day >= 30;
        text += QStringLiteral("2024-%1-%2,%3,%4\n")
                    .arg(1 + day / 28, 2, 10, QChar('0'))
                    .arg(1 + day % 28, 2, 10, QChar('0'))
                    .arg((after ? 200 : 1000) + day % 3)
                    .arg(after ? 5000 + day : 1000 + day)
                    .toUtf8();
    }
    return text;
}

template <typename Piece>
int Count(const backtest::ChartModel& model, std::string_view kind) {
    return static_cast<int>(std::count_if(model.pieces.begin(), model.pieces.end(), [&](const backtest::ChartPiece& piece) {
        const auto* shape = std::get_if<Piece>(&piece);
        return shape != nullptr && shape->kind == kind;
    }));
}

// Keys that type `text`, kana as a Japanese keyboard's input gives them.
void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

}  // namespace

class StockListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theKeyboardGoesDownTheListAndTheTitleNamesTheStock();
    void aHeaderOrCtrlAndADigitSortsByItsFiguresBothWays();
    void aFileThatNeverEndsLeavesTheWindowAnswering();
    void theStocksAreJudgedTogetherOnceAllAreRead();
    void aNewOpeningReplacesTheList();
    void theRowsAreCopiedAndSavedAsTheCommandLineListsThem();
    void theListFollowsItsFolderAndTheBoxesTheirFile();
    void eachWindowStandsWhereItWasLeftAndWhatWasOpenedOpensAgain();
    void everyFigureIsWholeAndALongPathElidedInTheMiddle();
    void theChosenStockIsDrawnUnderTheListAndAnotherRowRedrawsIt();

private:
    void Write(const QString& name, const QByteArray& contents);
    QTableView* OpenFolder(int rows);
    // The folder listed and read to its end, its 見立て settled.
    QTableView* OpenFolderReadWhole(int rows);
    QString Cell(QTableView* table, int row, int column) const {
        return table->model()->index(row, column).data().toString();
    }

    std::unique_ptr<LoopbackServer> server_;
    std::unique_ptr<Form1> window_;
    std::unique_ptr<QTemporaryDir> folder_;
    QTemporaryDir settings_;
};

// What the window remembers goes to a folder of this test's, before any
// settings are read: never the user's.
void StockListTest::initTestCase() {
    QVERIFY(settings_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings_.path()));
}

void StockListTest::init() {
    server_ = std::make_unique<LoopbackServer>();
    server_->Serve("/koukoku.html", "<p>広告</p>");
    window_ = std::make_unique<Form1>(server_->Root());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/株価 データ-XXXXXX");
    Write("トヨタ（7203）.csv", Export({10, 12, 11, 13, 12, 14}));
    Write("ソニー（6758）.csv", Export({50, 52, 51, 49, 50, 53}));
    Write("任天堂（7974）.csv", Export({100, 101, 99, 102, 103, 101}));
    Write("壊れた.csv", "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,x,2\n");
}

void StockListTest::cleanup() {
    window_.reset();
    server_.reset();
    folder_.reset();
}

void StockListTest::Write(const QString& name, const QByteArray& contents) {
    QFile file(folder_->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QTableView* StockListTest::OpenFolder(int rows) {
    window_->OpenPriceFiles({folder_->path()});
    QTableView* table = nullptr;
    const auto listed = [&] {
        table = window_->findChild<QTableView*>("StockTable");
        return table != nullptr && table->model()->rowCount() == rows;
    };
    if (!QTest::qWaitFor(listed, 10000)) return nullptr;
    return table;
}

QTableView* StockListTest::OpenFolderReadWhole(int rows) {
    QTableView* table = OpenFolder(rows);
    auto* status = window_->findChild<QLabel*>("StockListStatus");
    const auto read = [&] { return status != nullptr && !status->text().startsWith("読み込み中"); };
    return table != nullptr && QTest::qWaitFor(read, 10000) ? table : nullptr;
}

// Enter on a row filled nothing before there was a list; the title kept the
// designed caption whatever the boxes held.
void StockListTest::theKeyboardGoesDownTheListAndTheTitleNamesTheStock() {
    QTableView* table = OpenFolder(4);
    QVERIFY(table != nullptr);
    QVERIFY(window_->findChild<QMessageBox*>() == nullptr);  // the broken file is a row, not a dialog
    QCOMPARE(window_->findChildren<QWidget*>("StockList").size(), 1);
    table->setFocus();
    // Type-ahead on the file's name, as a folder of exports names its stocks.
    TypeKeys(table, "ソ");
    QCOMPARE(Cell(table, table->currentIndex().row(), 9), "ソニー（6758）.csv");
    QTest::keyClick(table, Qt::Key_Return);
    auto* today = window_->findChild<QLineEdit*>("owarine(0)");
    QCOMPARE(today->text(), "53");
    // Named by the code and name its file's name gives.
    QCOMPARE(Cell(table, table->currentIndex().row(), 0), "6758");
    QCOMPARE(window_->windowTitle(), "6758 ソニー 2024-01-09 - " + FromUtf8(form1::kCaption));
    const QString record = window_->findChild<QLabel*>(QString::fromUtf8("予想"))->toolTip();
    QVERIFY2(record.contains("\n\nこの予想の的中"), qPrintable(record));
    // The list stays open, the chosen row marked, and the next one is a key away.
    const QModelIndex chosen = table->currentIndex();
    QVERIFY(table->isVisible());
    QVERIFY(chosen.data(Qt::FontRole).value<QFont>().bold());
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Enter);
    QCOMPARE(today->text(), "14");
    QVERIFY(window_->windowTitle().startsWith("7203 トヨタ 2024-01-09 - "));
    QVERIFY(!chosen.data(Qt::FontRole).value<QFont>().bold());
    // Typing in a box: the entries are no longer the file's, nor is the record.
    QTest::keyClick(today, Qt::Key_Backspace);
    QCOMPARE(window_->windowTitle(), FromUtf8(form1::kCaption));
    QCOMPARE(window_->findChild<QLabel*>(QString::fromUtf8("予想"))->toolTip(), FromUtf8(form1::kStaleVerdictDescription));
    // Enter on the broken file's row says its fault and changes nothing.
    QTimer closer;
    bool said = false;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text().contains("壊れた.csv:3:");
            box->close();
        }
    });
    closer.start(50);
    TypeKeys(table, "壊");
    QTest::keyClick(table, Qt::Key_Return);
    QVERIFY(said);
    QCOMPARE(today->text(), "1");
}

void StockListTest::aHeaderOrCtrlAndADigitSortsByItsFiguresBothWays() {
    QTableView* table = OpenFolder(4);
    QVERIFY(table != nullptr);
    QHeaderView* header = table->horizontalHeader();
    const int close = 3;
    const auto closes = [&] {
        QStringList shown;
        for (int row = 0; row < table->model()->rowCount(); ++row) shown << Cell(table, row, close);
        return shown;
    };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(close) + 5, 5));
    QCOMPARE(closes(), QStringList({"14", "53", "101", ""}));  // as figures, the broken file last
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(close) + 5, 5));
    QCOMPARE(closes(), QStringList({"101", "53", "14", ""}));  // the broken file last both ways
    // From the keyboard: Ctrl+4 sorts by the fourth column, again the other way.
    QTest::keyClick(table, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(closes(), QStringList({"53", "14", "101", ""}));  // by code: none of these files has one, so by file
    QTest::keyClick(table, Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(closes(), QStringList({"14", "53", "101", ""}));
    QTest::keyClick(table, Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(closes(), QStringList({"101", "53", "14", ""}));
}

// A FIFO nobody wrote to froze the window for good, and a close was lost.
void StockListTest::aFileThatNeverEndsLeavesTheWindowAnswering() {
    const QString fifo = folder_->filePath("誰も書かない.csv");
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QElapsedTimer elapsed;
    elapsed.start();
    window_->OpenPriceFiles({fifo});
    QVERIFY(elapsed.elapsed() < 100);
    // The event loop turns: a timer due in 10 ms fires well within 100 ms.
    elapsed.restart();
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    QVERIFY(QTest::qWaitFor([&] { return fired; }, 1000));
    QVERIFY2(elapsed.elapsed() < 100, qPrintable(QString::number(elapsed.elapsed())));
    // Opening the folder now is held up by nothing: the FIFO in it is a
    // fault row, never opened, and the list is read to its end.
    QVERIFY(OpenFolder(5) != nullptr);
    auto* status = window_->findChild<QLabel*>("StockListStatus");
    QVERIFY(QTest::qWaitFor([&] { return !status->text().startsWith("読み込み中"); }, 5000));
    elapsed.restart();
    window_.reset();
    QVERIFY(elapsed.elapsed() < 100);
}

// Each stock was judged alone, and a list of many showed the lucky ones as
// skilled: 見立て waits for the reading's end, the status line saying so,
// and then allows for the number of stocks, as --list does.
void StockListTest::theStocksAreJudgedTogetherOnceAllAreRead() {
    QTableView* table = OpenFolderReadWhole(4);
    QVERIFY(table != nullptr);
    auto* status = window_->findChild<QLabel*>("StockListStatus");
    QVERIFY2(status->text().contains("銘柄の数"), qPrintable(status->text()));
    // A broken file was counted as a stock and its message widened 明日の予想
    // past the figures: stocks and faults are counted apart, and the fault
    // comes last, muted, its reason where 見立て stands and whole in its tip.
    QVERIFY2(status->text().startsWith("3銘柄（4ファイル）・読めないファイル1"), qPrintable(status->text()));
    const int verdict = static_cast<int>(backtest::ListColumn::kVerdict);
    QCOMPARE(Cell(table, 3, verdict), "読めないファイル");
    QVERIFY(table->model()->index(3, verdict).data(Qt::ForegroundRole).isValid());
    QVERIFY(!table->model()->index(0, verdict).data(Qt::ForegroundRole).isValid());
    QVERIFY(table->model()->index(3, 0).data(Qt::ToolTipRole).toString().contains("壊れた.csv:3:"));
    const int conclusion = static_cast<int>(backtest::ListColumn::kConclusion);
    for (int row = 0; row < 3; ++row) QCOMPARE(Cell(table, row, conclusion), "まだ言えない");  // six days each
    // Every header says in its tool tip what its column counts; 的中率 and
    // この予想の的中 say how they sort.
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        const QString tip = table->model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
        QVERIFY2(!tip.isEmpty(), qPrintable(QString::number(column)));
    }
    for (const auto column : {backtest::ListColumn::kHitRatio, backtest::ListColumn::kVerdictHits}) {
        const QString tip = table->model()->headerData(static_cast<int>(column), Qt::Horizontal, Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains("95%の幅の下の端"), qPrintable(tip));
    }
}

// A market file opened over a list (as a user does after the next day's
// export) was added to it, every code twice; a lone file opened while a
// folder was read left the list saying it was loading for good.
void StockListTest::aNewOpeningReplacesTheList() {
    QByteArray market = "コード,日付,終値,出来高\n";
    for (int day = 0; day < 6; ++day) {
        for (const char* code : {"1301", "7203", "9984"}) {
            market += QByteArray(code) + ",2024-01-0" + QByteArray::number(day + 4) + "," + QByteArray::number(100 + day) +
                      ",1000\n";
        }
    }
    const QTemporaryDir elsewhere;
    QFile file(elsewhere.filePath("全銘柄.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(market);
    file.close();
    const auto listed = [&](int rows) {
        return QTest::qWaitFor([&] {
            auto* table = window_->findChild<QTableView*>("StockTable");
            auto* status = window_->findChild<QLabel*>("StockListStatus");
            return table != nullptr && table->model()->rowCount() == rows && !status->text().startsWith("読み込み中");
        }, 10000);
    };
    window_->OpenPriceFiles({file.fileName()});
    QVERIFY(listed(3));
    window_->OpenPriceFiles({file.fileName()});
    QVERIFY(listed(3));
    QTest::qWait(100);
    QCOMPARE(window_->findChild<QTableView*>("StockTable")->model()->rowCount(), 3);
    QVERIFY(OpenFolder(4) != nullptr);
    // A one-stock file with the list in view: the list holds it alone, read to its end.
    window_->OpenPriceFiles({folder_->filePath("トヨタ（7203）.csv")});
    QVERIFY(listed(1));
    QVERIFY(window_->windowTitle().startsWith("7203 トヨタ 2024-01-09 - "));
}

// Ctrl+C copied one cell and there was no select-all and no save: Ctrl+A
// selects every row, Ctrl+C copies them as --list prints them, and the
// list saves as CSV with a byte-order mark for Excel.
void StockListTest::theRowsAreCopiedAndSavedAsTheCommandLineListsThem() {
    QTableView* table = OpenFolderReadWhole(4);
    QVERIFY(table != nullptr);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], FromUtf8(backtest::ListHeaderLine()));
    QCOMPARE(lines[1].split('\t').size(), static_cast<int>(backtest::kListColumnCount));
    // The file whole, as a script opens it.
    QVERIFY2(lines[1].endsWith(folder_->path() + "/" + Cell(table, 0, 9)), qPrintable(lines[1]));
    // The same three from the table's context menu.
    QCOMPARE(table->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(table->actions().size(), 3);

    auto* list = window_->findChild<StockListWindow*>();
    QVERIFY(list != nullptr);
    const QString saved = folder_->filePath("一覧.csv");
    QVERIFY(list->SaveTo(saved));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    QVERIFY(csv.startsWith("\xEF\xBB\xBF" + FromUtf8(backtest::kListColumns[0].name).toUtf8() + ","));
    QCOMPARE(csv.count("\r\n"), 5);
    // A folder that cannot be written to: a box says so, and nothing is there.
    QTimer::singleShot(200, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    QVERIFY(!list->SaveTo(folder_->filePath("無い/一覧.csv")));
    QVERIFY(!QFile::exists(folder_->filePath("無い/一覧.csv")));
}

// After the next day's export the list showed yesterday's figures until
// opened again: a file written, added or removed is read again within 2 s,
// and the boxes filled from a row are filled again, unless the user has
// typed in them since.
void StockListTest::theListFollowsItsFolderAndTheBoxesTheirFile() {
    QTableView* table = OpenFolderReadWhole(4);
    QVERIFY(table != nullptr);
    auto* status = window_->findChild<QLabel*>("StockListStatus");
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 0));
    QCOMPARE(Cell(table, 0, 0), "6758");
    QTest::keyClick(table, Qt::Key_Return);
    auto* today = window_->findChild<QLineEdit*>("owarine(0)");
    QCOMPARE(today->text(), "53");
    const auto rows = [&] {
        auto* shown = window_->findChild<QTableView*>("StockTable");
        return shown != nullptr && !status->text().startsWith("読み込み中") ? shown->model()->rowCount() : -1;
    };
    Write("ソニー（6758）.csv", Export({50, 52, 51, 49, 50, 53, 57}));
    QVERIFY(QTest::qWaitFor([&] { return today->text() == "57"; }, 3000));
    Write("任天堂２（7975）.csv", Export({10, 11, 12, 13, 14, 15}));
    QVERIFY(QTest::qWaitFor([&] { return rows() == 5; }, 3000));
    QVERIFY(QFile::remove(folder_->filePath("任天堂２（7975）.csv")));
    QVERIFY(QTest::qWaitFor([&] { return rows() == 4; }, 3000));
    // Typed in: the user's now.
    today->setText("60");
    Write("ソニー（6758）.csv", Export({50, 52, 51, 49, 50, 53, 57, 58}));
    QVERIFY(QTest::qWaitFor([&] { return rows() == 4 && window_->findChild<QTableView*>("StockTable")->model()->index(0, 3).data().toString() == "58"; }, 3000));
    QTest::qWait(200);
    QCOMPARE(today->text(), "60");
}

// After a restart the window was empty and at the screen's corner: a start
// without arguments opens the folder again, each window where it was left.
void StockListTest::eachWindowStandsWhereItWasLeftAndWhatWasOpenedOpensAgain() {
    const auto listed = [](Form1& window) {
        return QTest::qWaitFor([&] {
            auto* table = window.findChild<QTableView*>("StockTable");
            return table != nullptr && table->model()->rowCount() == 4;
        }, 10000);
    };
    const QPoint main_place(150, 120);
    QRect list_frame;
    {
        Form1 first(server_->Root());
        first.StartWith({folder_->path()});
        first.show();
        QVERIFY(listed(first));
        first.move(main_place);
        auto* list = first.findChild<QWidget*>("StockList");
        list->setGeometry(20, 250, list->minimumWidth() + 20, 300);
        list_frame = list->frameGeometry();
        QVERIFY(first.close());
    }
    Form1 again(server_->Root());
    again.StartWith({});
    again.show();
    QVERIFY(listed(again));
    QCOMPARE(again.frameGeometry().topLeft(), main_place);
    QCOMPARE(again.findChild<QWidget*>("StockList")->frameGeometry(), list_frame);
    // Arguments open what they name, and are remembered in turn.
    Form1 named(server_->Root());
    named.StartWith({folder_->filePath("トヨタ（7203）.csv")});
    QVERIFY(QTest::qWaitFor([&] { return named.findChild<QLineEdit*>("owarine(0)")->text() == "14"; }, 10000));
}

// At its opening size the list cut 見立て and hid ファイル, and its widths
// changed from one opening to the next: every column but ファイル is as wide
// as its contents, ファイル takes the rest (a long path elided in the middle,
// whole in its tool tip), nothing needs the scroll bar, and the same folder
// opens with the same widths.
void StockListTest::everyFigureIsWholeAndALongPathElidedInTheMiddle() {
    // A broker's long export name; the title line names the stock.
    const QString long_name = "ダウンロード" + QString(40, QChar(0x682A)) + "日足.csv";
    Write(long_name, "\"7201 日産\"\n" + Export({10, 12, 11, 13, 12, 14}));
    QTableView* table = OpenFolderReadWhole(5);
    QVERIFY(table != nullptr);
    QHeaderView* header = table->horizontalHeader();
    const int file = header->count() - 1;
    // Through the view's public face: QTableView hides it.
    const auto content_width = [table](int section) {
        return static_cast<QAbstractItemView*>(table)->sizeHintForColumn(section);
    };
    const auto widths = [&] {
        QList<int> sizes;
        for (int section = 0; section < header->count(); ++section) sizes << header->sectionSize(section);
        return sizes;
    };
    int others = 0;
    for (int section = 0; section < file; ++section) {
        QVERIFY2(header->sectionSize(section) >= content_width(section), qPrintable(QString::number(section)));
        others += header->sectionSize(section);
    }
    // Room for every column, ファイル more than its least width, but not the long path.
    QWidget* list = table->window();
    const int room = backtest::kListColumns.back().least_width + 100;
    list->resize(list->width() - table->viewport()->width() + others + room, list->height());
    QTest::qWait(50);
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(table->textElideMode(), Qt::ElideMiddle);
    QVERIFY(content_width(file) > header->sectionSize(file));  // the path is longer than its room
    int row = 0;
    while (row < table->model()->rowCount() && Cell(table, row, file) != long_name) ++row;
    QVERIFY(row < table->model()->rowCount());
    QCOMPARE(Cell(table, row, 1), "日産");
    QCOMPARE(table->model()->index(row, file).data(Qt::ToolTipRole).toString(), folder_->filePath(long_name));
    const QList<int> first = widths();
    QVERIFY(OpenFolderReadWhole(5) != nullptr);
    QCOMPARE(widths(), first);
}

// Neither window showed the stock it held: its picture took a command and a
// browser.
void StockListTest::theChosenStockIsDrawnUnderTheListAndAnotherRowRedrawsIt() {
    Write("分割（9999）.csv", SplitExport());
    QTableView* table = OpenFolderReadWhole(5);
    QVERIFY(table != nullptr);
    auto* pane = table->window()->findChild<StockPicturePane*>("StockPicture");
    QVERIFY(pane != nullptr && pane->isVisible());
    QCOMPARE(pane->accessibleName(), FromUtf8(kPictureName));
    QCOMPARE(pane->accessibleDescription(), FromUtf8(kPictureNone));
    // The pane lies under the table, the list no lower than it opened.
    QVERIFY(pane->mapTo(table->window(), QPoint()).y() >= table->mapTo(table->window(), QPoint(0, table->height())).y());

    table->setFocus();
    TypeKeys(table, "ソ");
    QTest::keyClick(table, Qt::Key_Return);
    QTRY_VERIFY(pane->model() != nullptr);
    const backtest::ChartModel* sony = pane->model();
    const int hits = Count<backtest::ChartDot>(*sony, "hit"), misses = Count<backtest::ChartCross>(*sony, "miss");
    QVERIFY(hits + misses > 0);
    QCOMPARE(pane->accessibleDescription(), QStringLiteral("ソニー（6758）の2024-01-04から2024-01-09までの終値と予想：当たった予想%1日、外れた予想%2日。")
                                                 .arg(hits)
                                                 .arg(misses));
    // As a screen reader hears it: a picture, named, with that description.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(pane);
    QVERIFY(heard != nullptr);
    QCOMPARE(heard->role(), QAccessible::Graphic);
    QCOMPARE(heard->text(QAccessible::Name), FromUtf8(kPictureName));
    QCOMPARE(heard->text(QAccessible::Description), pane->accessibleDescription());
    // Tab goes from the table to the picture, where a screen reader says what it shows.
    QTest::keyClick(table, Qt::Key_Tab);
    QCOMPARE(table->window()->focusWidget(), pane);
    table->setFocus();
    // Each mark in its ink where the model puts it, in the pane as shown.
    const QImage shown = pane->grab().toImage();
    for (const backtest::ChartPiece& piece : sony->pieces) {
        const auto* dot = std::get_if<backtest::ChartDot>(&piece);
        if (dot == nullptr || dot->kind != "hit") continue;
        const QPoint at = pane->PlaceOf(dot->centre.x, dot->centre.y).toPoint();
        const backtest::Rgb hit = backtest::ColourOf(backtest::Ink::kHit);
        QCOMPARE(shown.pixelColor(at * shown.devicePixelRatio()), QColor(hit.red, hit.green, hit.blue));
    }

    // Another row redraws it; a split is drawn on the later scale, marked.
    TypeKeys(table, "分");
    QTest::keyClick(table, Qt::Key_Return);
    QTRY_VERIFY(pane->model() != nullptr && pane->accessibleDescription().startsWith("分割（9999）の"));
    const backtest::ChartModel& split = *pane->model();
    QCOMPARE(Count<backtest::ChartLine>(split, "split"), 1);
    QVERIFY(std::any_of(split.pieces.begin(), split.pieces.end(), [](const backtest::ChartPiece& piece) {
        const auto* text = std::get_if<backtest::ChartText>(&piece);
        return text != nullptr && text->text.starts_with("株式分割 1:5");
    }));
    // On the later scale: the price axis goes no higher than the closes after the split.
    double highest_tick = 0;
    for (const backtest::ChartPiece& piece : split.pieces) {
        const auto* text = std::get_if<backtest::ChartText>(&piece);
        bool number = false;
        const double value = text != nullptr ? QString::fromStdString(text->text).toDouble(&number) : 0;
        if (number) highest_tick = std::max(highest_tick, value);
    }
    QVERIFY2(highest_tick > 0 && highest_tick < 300, qPrintable(QString::number(highest_tick)));

    // A new opening leaves no picture of a stock it no longer lists.
    window_->OpenPriceFiles({folder_->filePath("任天堂（7974）.csv"), folder_->filePath("トヨタ（7203）.csv")});
    QTRY_COMPARE(pane->accessibleDescription(), FromUtf8(kPictureNone));
}

QTEST_MAIN(StockListTest)
#include "stock_list_test.moc"
