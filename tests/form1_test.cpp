/*
 * Drives a Form1 window through Qt Test the way a user would, using key clicks, input-method
 * commits, mouse clicks, pastes and drops, then checks geometry, texts, focus and the URLs handed
 * to the desktop. Before every slot, init builds a LoopbackServer that serves the advertisement
 * page and routes http and https openings to a UrlRecorder, so links are recorded instead of
 * starting a browser. Each test opens its own window at the server's root, finding controls by
 * object name through Control. cleanup destroys the window before the server and removes the
 * handlers. The web-panel tests wait on loadFinished or on the server's request counts rather than
 * on fixed sleeps alone.
 */
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QWebEngineView>
#include <memory>

#include "main_window/forecast_click.h"
#include "main_window/form1_design.h"
#include "main_window_qt/browser_panel.h"
#include "main_window_qt/form1.h"
#include "main_window_qt/qt_translations.h"
#include "tests/loopback_server.h"

// Stands in for the desktop's default browser.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // Every URL passed to the desktop since init cleared it, in the order opened; tests compare it
    // with the server's root or a page resolved against it.
    QList<QUrl> opened;

public slots:
    // QDesktopServices invokes this by the slot name "open" with the URL, so the name and the
    // single QUrl parameter must stay as they are.
    void open(const QUrl& url) { opened.append(url); }
};

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutAsDrawn_data();
    void layoutAsDrawn();
    void frameIsFixedWithCloseBoxOnly();
    void iconComesInEverySize();
    void tabVisitsTheBoxesInKeyboardOrderThenTheButtonAndTheLink();
    void enterAndEscapeChangeNothing();
    void enterOnTheFocusedButtonForecastsOnce_data();
    void enterOnTheFocusedButtonForecastsOnce();
    void boxesKeepLongTextsWhole();
    void aHugePasteIsCutBeforeItGoesIn_data();
    void aHugePasteIsCutBeforeItGoesIn();
    void longRewrittenEntryShowsItsBeginning();
    void forecastRewritesTheBoxesAndShowsTheVerdict_data();
    void forecastRewritesTheBoxesAndShowsTheVerdict();
    void aVerdictTurnsGreyOnceABoxChangesUntilTheNextForecast();
    void eachClickOnTheLinkOpensTheHomePage();
    void linkOpensOnceByKeyOrDoubleClick_data();
    void linkOpensOnceByKeyOrDoubleClick();
    void standardTextsFollowAJapaneseLocale();
    void advertisementIsRequestedOnceWhenTheWindowOpens();
    void userClickedNewWindowLinkOpensInTheDefaultBrowser();
    void panelStaysOnWebPages();
    void pageDialogsNeitherShowNorBlock();
    void failedPageShowsAQuietPlaceholder_data();
    void failedPageShowsAQuietPlaceholder();
    void closingWhileThePageIsLoadingIsPrompt();

private:
    // Object names may be Japanese, so the name is read as UTF-8; a missing control is fatal to
    // the whole run rather than a failure of one test.
    template <typename T>
    T* Control(const char* name) const {
        T* control = window_->findChild<T*>(QString::fromUtf8(name));
        if (control == nullptr) qFatal("no control named %s", name);
        return control;
    }
    void OpenWindow();
    // The view comes back through the reference because the QTRY_ and QCOMPARE macros return void
    // on failure, so callers check QTest::currentTestFailed afterwards.
    void WaitForFirstPage(QWebEngineView*& view, bool loads);
    static void Paste(QLineEdit* today, const QString& how, const QString& pasted);

    // Reset after window_ in cleanup, so the page stays served while the window's panel exists.
    std::unique_ptr<LoopbackServer> server_;
    std::unique_ptr<Form1> window_;
    // Lives as long as the test object; init clears it and points the http and https handlers at
    // it.
    UrlRecorder recorder_;
};

// Types like a user: plain keys for ASCII, an input method's commit for the
// Japanese and full-width characters it would compose.
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Code points below 0x80 map to one key each; anything else, such as 円, ¥ or full-width
        // digits, goes in as a single-character input-method commit.
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(c);
            QApplication::sendEvent(widget, &commit);
        }
    }
}

// Runs before every test slot, giving each test a fresh server on a new port, the advertisement
// page at /koukoku.html and an empty recorder.
void Form1Test::init() {
    server_ = std::make_unique<LoopbackServer>();
    server_->Serve("/koukoku.html", "<p>広告</p>");
    recorder_.opened.clear();
    // Routing both schemes here means any link the window opens is recorded instead of reaching a
    // real browser.
    QDesktopServices::setUrlHandler("http", &recorder_, "open");
    QDesktopServices::setUrlHandler("https", &recorder_, "open");
}

void Form1Test::cleanup() {
    // The window goes first, so its panel stops using the server before the port closes.
    window_.reset();
    server_.reset();
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
}

void Form1Test::OpenWindow() {
    window_ = std::make_unique<Form1>(server_->Root());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Focus tests read QApplication::focusWidget, which follows keyboard focus only inside the
    // active window, so the window is activated and waited on.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

// The panel's view, once its first page has finished loading or failed to.
void Form1Test::WaitForFirstPage(QWebEngineView*& view, bool loads) {
    // The view may appear after show, so this polls for up to 10 s, and the assignment in the
    // condition hands the found view back.
    QTRY_VERIFY_WITH_TIMEOUT((view = window_->findChild<QWebEngineView*>()) != nullptr, 10000);
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    // Waits up to 30 s for one loadFinished; its bool argument says whether the page loaded and
    // must match loads.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.first().first().toBool(), loads);
}

// Rows are tagged with object names, and geometries are in twips as drawn; the test divides by 15,
// so owarine(0) at 1065,1575 sized 1485x330 becomes 71,105 sized 99x22 pixels.
void Form1Test::layoutAsDrawn_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");  // left, top, width, height as drawn

    QTest::newRow("Label2") << "終値" << QRect(1170, 1260, 1065, 225);
    QTest::newRow("Label5") << "出来高" << QRect(2955, 1260, 750, 225);
    QTest::newRow("Label1(0)") << "今日" << QRect(270, 1665, 750, 330);
    QTest::newRow("Label1(1)") << "昨日" << QRect(270, 2085, 750, 330);
    QTest::newRow("Label1(2)") << "一昨日" << QRect(270, 2505, 750, 330);
    QTest::newRow("owarine(0)") << "" << QRect(1065, 1575, 1485, 330);
    QTest::newRow("owarine(1)") << "" << QRect(1065, 1995, 1485, 330);
    QTest::newRow("owarine(2)") << "" << QRect(1065, 2415, 1485, 330);
    QTest::newRow("dekidaka(0)") << "" << QRect(2640, 1575, 1590, 330);
    QTest::newRow("dekidaka(1)") << "" << QRect(2640, 1995, 1590, 330);
    QTest::newRow("dekidaka(2)") << "" << QRect(2640, 2415, 1590, 330);
    QTest::newRow("yosoku") << "予測" << QRect(2640, 3060, 1590, 330);
    // <root> is a marker replaced at run time by the server's root URL, whose port differs from
    // run to run.
    QTest::newRow("Label3") << "<root>" << QRect(135, 3825, 4650, 375);
    QTest::newRow("Web") << "" << QRect(4545, 180, 2625, 4065);
}

void Form1Test::layoutAsDrawn() {
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    OpenWindow();
    // currentDataTag is the row's name, so each row checks the control bearing that name.
    const QWidget* control = Control<QWidget>(QTest::currentDataTag());
    QCOMPARE(control->geometry(),
             QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    if (caption == "<root>") caption = server_->Root().toString();
    // Only the comparison matching the control's type runs; a control of none of these types has
    // only its geometry checked.
    if (const auto* label = qobject_cast<const QLabel*>(control)) QCOMPARE(label->text(), caption);
    if (const auto* entry = qobject_cast<const QLineEdit*>(control)) QCOMPARE(entry->text(), caption);
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) QCOMPARE(button->text(), caption);
}

void Form1Test::frameIsFixedWithCloseBoxOnly() {
    OpenWindow();
    QCOMPARE(window_->windowTitle(), "株価予想ソフト　ヨツバネ　Ver0.11");
    // 489x298 pixels, and a minimum equal to the maximum is what keeps the user from resizing it.
    QCOMPARE(window_->size(), QSize(489, 298));
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    const Qt::WindowFlags flags = window_->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The dark blue 0,0,64 background is also the colour the failed-page test expects the panel to
    // paint.
    QCOMPARE(window_->palette().color(QPalette::Window), QColor(0, 0, 64));
    const auto* prompt = Control<QLabel>("予想");
    QCOMPARE(prompt->text(), "終値と出来高を入力し、予測ボタンを押してください");
    // 495,540 twips is 33,36 pixels; the forecast test expects the verdict label at this same
    // place.
    QCOMPARE(prompt->pos(), QPoint(495 / 15, 540 / 15));
    // The prompt must stay clear of the advertisement panel.
    QVERIFY(prompt->geometry().right() < Control<QWidget>("Web")->geometry().left());
}

// Only the 32-pixel picture was given to the window, blurry wherever the
// desktop shows the icon larger.
void Form1Test::iconComesInEverySize() {
    OpenWindow();
    const QList<QSize> sizes = window_->windowIcon().availableSizes();
    // availableSizes lists what the icon holds; 32, 64 and 128 squares must each be present, and
    // the failure message names the side that is missing.
    for (const int side : {32, 64, 128}) QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
}

void Form1Test::tabVisitsTheBoxesInKeyboardOrderThenTheButtonAndTheLink() {
    OpenWindow();
    // Focus starts in today's close box; each Tab goes to whatever holds focus, and the next
    // object name must follow this list, ending on the link.
    QCOMPARE(QApplication::focusWidget(), Control<QWidget>("owarine(0)"));
    for (const char* next : {"dekidaka(0)", "owarine(1)", "dekidaka(1)", "owarine(2)",
                             "dekidaka(2)", "yosoku", "Label3"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromUtf8(next));
    }
}

void Form1Test::enterAndEscapeChangeNothing() {
    OpenWindow();
    auto* today = Control<QLineEdit>("owarine(0)");
    // 円 is not ASCII, so this also checks that an input-method commit reaches the box.
    Type(today, "120円");
    // Neither Return nor keypad Enter sent to a box may start a forecast, and Escape may not close
    // the window; the unchanged prompt shows no forecast ran.
    QTest::keyClick(today, Qt::Key_Return);
    QTest::keyClick(today, Qt::Key_Enter);
    QTest::keyClick(today, Qt::Key_Escape);
    QCOMPARE(today->text(), "120円");
    QCOMPARE(Control<QLabel>("予想")->text(), "終値と出来高を入力し、予測ボタンを押してください");
    QVERIFY(window_->isVisible());
}

void Form1Test::enterOnTheFocusedButtonForecastsOnce_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Keypad Enter carries KeypadModifier as a real keypad does; counting clicked catches a key
    // handled as two clicks.
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void Form1Test::enterOnTheFocusedButtonForecastsOnce() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    OpenWindow();
    auto* button = Control<QPushButton>("yosoku");
    QSignalSpy clicked(button, &QPushButton::clicked);
    button->setFocus();
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked.count(), 1);
    // With every box empty the forecast writes 0 back and shows the no-change verdict, as the
    // all-empty row below also does.
    QCOMPARE(Control<QLineEdit>("owarine(0)")->text(), "0");
    QCOMPARE(Control<QLabel>("予想")->text(), "明日は大きな変化はないでしょう");
}

// A box holds its bound and no more; a number cut there is still far too
// large for a double, and is left as it stands rather than read as another.
void Form1Test::boxesKeepLongTextsWhole() {
    OpenWindow();
    auto* today = Control<QLineEdit>("owarine(0)");
    today->setText(QString(40000, '9'));
    // kEntryMostCharacters is the box's bound, so the 40000 nines must already be cut to that many
    // when read back.
    const QString held(kEntryMostCharacters, '9');
    QCOMPARE(today->text(), held);
    QTest::mouseClick(Control<QPushButton>("yosoku"), Qt::LeftButton);
    QCOMPARE(today->text(), held);
    QCOMPARE(Control<QLabel>("予想")->text(), "数値が大きすぎるため予想できません");
}

// Ten megabytes pasted into an entry held the window for half a minute, and
// every change of focus for seconds after; QLineEdit's maxLength cut them
// only after handling them all. Each way in cuts the text to the room left
// first, so that the entry never holds more than its bound, however many
// pastes come; a paste that fits goes in whole.
void Form1Test::aHugePasteIsCutBeforeItGoesIn_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pastes");
    // Each of the four ways runs four sizes: ten million once, ten million three times, exactly
    // the room left after "12", and five.
    for (const char* how : {"Ctrl+V", "Shift+Insert", "drop", "menu"}) {
        QTest::newRow(qPrintable(QString(how) + ", 10 M")) << how << 10'000'000 << 1;
        QTest::newRow(qPrintable(QString(how) + ", 10 M three times")) << how << 10'000'000 << 3;
        // Two characters are set before pasting, so kEntryMostCharacters - 2 fills the box exactly
        // with nothing cut.
        QTest::newRow(qPrintable(QString(how) + ", the room left")) << how << kEntryMostCharacters - 2 << 1;
        QTest::newRow(qPrintable(QString(how) + ", 5")) << how << 5 << 1;
    }
}

void Form1Test::aHugePasteIsCutBeforeItGoesIn() {
    QFETCH(QString, how);
    QFETCH(int, size);
    QFETCH(int, pastes);
    OpenWindow();
    auto* today = Control<QLineEdit>("owarine(0)");
    // Existing text makes the room left smaller than the bound, so the cut has to count what the
    // box already holds.
    today->setText("12");
    // Ctrl+V and Shift+Insert act on the focused entry, so it takes focus first.
    today->setFocus();
    const QString pasted(size, '7');
    for (int paste = 0; paste < pastes; ++paste) Paste(today, how, pasted);
    // The length is everything pasted plus the two, capped at the bound; five pasted once gives 7,
    // and ten million three times gives kEntryMostCharacters.
    QCOMPARE(today->text().size(), std::min(size * pastes + 2, kEntryMostCharacters));
    // The sevens may land after or before "12", depending on where the cursor or the drop puts
    // them, so either order passes.
    QVERIFY(today->text().startsWith("12777") || today->text().endsWith("7712"));
}

// A text into `today` by one of the ways a user pastes or drops.
void Form1Test::Paste(QLineEdit* today, const QString& how, const QString& pasted) {
    if (how == "drop") {
        // As a drag delivers it: entering the entry first makes it the target.
        QMimeData data;
        data.setText(pasted);
        const QPoint centre = today->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(today, &enter);
        QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(today, &drop);
    } else {
        // The keyboard and menu ways read the clipboard, so the text goes there first.
        QGuiApplication::clipboard()->setText(pasted);
        if (how == "Ctrl+V") QTest::keyClick(today, Qt::Key_V, Qt::ControlModifier);
        if (how == "Shift+Insert") QTest::keyClick(today, Qt::Key_Insert, Qt::ShiftModifier);
        if (how == "menu") {
            // The context menu's Paste, chosen as soon as the menu shows.
            QTimer::singleShot(0, [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (menu == nullptr) return;
                // The Paste action is found by the native shortcut after a tab in its label, which
                // matches whatever language the menu's texts are in.
                const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
                for (QAction* action : menu->actions()) {
                    if (action->text().endsWith("\t" + shortcut)) action->trigger();
                }
                // Closing the menu ends its loop, which lets the sendEvent below return.
                menu->close();
            });
            QContextMenuEvent event(QContextMenuEvent::Keyboard, today->rect().center(),
                                    today->mapToGlobal(today->rect().center()));
            QApplication::sendEvent(today, &event);
        }
    }
}

// setText leaves the cursor at the end, so the box showed the exponent and
// hid the leading digits.
void Form1Test::longRewrittenEntryShowsItsBeginning() {
    OpenWindow();
    auto* today = Control<QLineEdit>("owarine(0)");
    today->setText("1234567890123456789012345678901234567890");
    QTest::mouseClick(Control<QPushButton>("yosoku"), Qt::LeftButton);
    // The forty digits come back as the shortest text that reads back as the same double, and the
    // cursor must then sit at 0 so the leading digits show.
    QCOMPARE(today->text(), "1.2345678901234568e+39");
    QCOMPARE(today->cursorPosition(), 0);
}

void Form1Test::forecastRewritesTheBoxesAndShowsTheVerdict_data() {
    // Entries in keyboard order: today's close and volume, yesterday's, the day before's.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("rewritten");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("why");  // the verdict's tool tip: the rules that held

    // The tool tip lists the rules that held, one per line joined by a newline; when none hold it
    // shows its own sentence instead.
    QTest::newRow("all empty") << QStringList{"", "", "", "", "", ""}
                               << QStringList{"0", "0", "0", "0", "0", "0"}
                               << "明日は大きな変化はないでしょう" << "当てはまる規則はありません";
    QTest::newRow("120 3000 110 2000 100 1000")
        << QStringList{"120", "3000", "110", "2000", "100", "1000"}
        << QStringList{"120", "3000", "110", "2000", "100", "1000"} << "明日は下げる確率が高いでしょう"
        << "規則1　-1　出来高が2日続けて増えた\n規則2　-1　終値が2日続けて上がった";
    QTest::newRow("100 3000 100 2000 100 1000")
        << QStringList{"100", "3000", "100", "2000", "100", "1000"}
        << QStringList{"100", "3000", "100", "2000", "100", "1000"} << "明日は下げる可能性があります"
        << "規則1　-1　出来高が2日続けて増えた";
    QTest::newRow("105 900 100 1000 110 1100")
        << QStringList{"105", "900", "100", "1000", "110", "1100"}
        << QStringList{"105", "900", "100", "1000", "110", "1100"} << "明日は上げる可能性があります"
        << "規則3　+1　昨日より上げたが一昨日には届かない";
    // A unit suffix, a leading space, a thousands comma, full-width digits and a currency sign are
    // all dropped on rewriting, so ９５ becomes 95 and ¥1200 becomes 1200.
    QTest::newRow("90円 800 ' 100' 1,000 ９５ ¥1200")
        << QStringList{"90円", "800", " 100", "1,000", "９５", "¥1200"}
        << QStringList{"90", "800", "100", "1000", "95", "1200"} << "明日は上がる確率が高いでしょう"
        << "規則4　+1　今日の終値も出来高も3日平均を下回る\n規則5　+1　昨日の終値が3日間の天井";
    // A value beyond double range stops the forecast: 1e400 is left as typed while 120円 is still
    // rewritten to 120, and the tool tip stays empty.
    QTest::newRow("1e400 in yesterday's volume")
        << QStringList{"120円", "3000", "110", "1e400", "100", "1000"}
        << QStringList{"120", "3000", "110", "1e400", "100", "1000"}
        << "数値が大きすぎるため予想できません" << "";
}

void Form1Test::forecastRewritesTheBoxesAndShowsTheVerdict() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, rewritten);
    QFETCH(QString, verdict);
    QFETCH(QString, why);
    OpenWindow();
    const char* boxes[] = {"owarine(0)", "dekidaka(0)", "owarine(1)",
                           "dekidaka(1)", "owarine(2)", "dekidaka(2)"};
    // Typing rather than setText makes each box see the same key and input-method events a user's
    // typing would send.
    for (int i = 0; i < 6; ++i) Type(Control<QLineEdit>(boxes[i]), typed[i]);
    auto* button = Control<QPushButton>("yosoku");
    auto* result = Control<QLabel>("予想");
    QCOMPARE(result->toolTip(), "");  // nothing to explain before the first forecast

    // Pressing twice shows that a second run keeps what the first wrote.
    for (int press = 0; press < 2; ++press) {
        QTest::mouseClick(button, Qt::LeftButton);
        for (int i = 0; i < 6; ++i) QCOMPARE(Control<QLineEdit>(boxes[i])->text(), rewritten[i]);
        QCOMPARE(result->text(), verdict);
        QCOMPARE(result->toolTip(), why);
        QCOMPARE(result->accessibleDescription(), why);
        // The verdict label must fit its text exactly and keep the prompt's position of 33,36
        // pixels.
        QCOMPARE(result->size(), result->sizeHint());
        QCOMPARE(result->pos(), QPoint(495 / 15, 540 / 15));
    }
}

// Typing new values left the old values' verdict beside them as if it were
// theirs: it stays until 予測, as designed, but in grey, its tool tip and
// description saying whose it is.
void Form1Test::aVerdictTurnsGreyOnceABoxChangesUntilTheNextForecast() {
    OpenWindow();
    auto* today = Control<QLineEdit>("owarine(0)");
    auto* result = Control<QLabel>("予想");
    // Read afresh at each call, since the label's palette changes between the checks.
    const auto colour = [&] { return result->palette().color(QPalette::WindowText); };
    const QColor white(Qt::white), grey(0xA0, 0xA0, 0xA0);
    const QString stale = QString::fromUtf8(form1::kStaleVerdictDescription);
    Type(today, "1");  // the prompt is no verdict: it stays as it is
    QCOMPARE(colour(), white);
    QCOMPARE(result->toolTip(), "");
    QTest::mouseClick(Control<QPushButton>("yosoku"), Qt::LeftButton);
    const QString verdict = result->text(), why = result->toolTip();
    // The real reasons must differ from the stale description, or the checks after the next edit
    // could not tell the two apart.
    QVERIFY(why != stale);
    // Editing a box after a forecast keeps the verdict's text but greys it, and the stale
    // description replaces both its tool tip and its accessible description.
    Type(today, "2");
    QCOMPARE(result->text(), verdict);
    QCOMPARE(colour(), grey);
    QCOMPARE(result->toolTip(), stale);
    QCOMPARE(result->accessibleDescription(), stale);
    // The next forecast restores white and gives the same tool tip as the first run, so the stale
    // text must have been fully replaced.
    QTest::mouseClick(Control<QPushButton>("yosoku"), Qt::LeftButton);
    QCOMPARE(colour(), white);
    QCOMPARE(result->toolTip(), why);
    QCOMPARE(result->accessibleDescription(), why);
}

void Form1Test::eachClickOnTheLinkOpensTheHomePage() {
    OpenWindow();
    auto* link = Control<QAbstractButton>("Label3");
    QCOMPARE(link->toolTip(), "ホームページを開きます");
    QCOMPARE(link->cursor().hotSpot(), QPoint(6, 0));
    // Three clicks must give three openings of the same root URL, with none dropped or merged.
    for (int click = 0; click < 3; ++click) QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(recorder_.opened, QList<QUrl>(3, server_->Root()));
    // Pressed here, released elsewhere: no click, as with any button.
    QTest::mousePress(link, Qt::LeftButton);
    QTest::mouseRelease(Control<QWidget>("owarine(0)"), Qt::LeftButton);
    QCOMPARE(recorder_.opened.size(), 3);
}

// The link answered neither the keyboard nor, as a second click, the second
// press of a double-click.
void Form1Test::linkOpensOnceByKeyOrDoubleClick_data() {
    QTest::addColumn<QString>("gesture");
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("keypad Enter") << "keypad Enter";
    QTest::newRow("Space") << "Space";
    QTest::newRow("double-click") << "double-click";
}

void Form1Test::linkOpensOnceByKeyOrDoubleClick() {
    QFETCH(QString, gesture);
    OpenWindow();
    auto* link = Control<QAbstractButton>("Label3");
    // TabFocusReason is how a user tabbing in would give the link focus, and the link must accept
    // it.
    link->setFocus(Qt::TabFocusReason);
    QVERIFY(link->hasFocus());
    if (gesture == "Enter") QTest::keyClick(link, Qt::Key_Return);
    if (gesture == "keypad Enter") QTest::keyClick(link, Qt::Key_Enter, Qt::KeypadModifier);
    if (gesture == "Space") QTest::keyClick(link, Qt::Key_Space);
    if (gesture == "double-click") {
        // A double-click follows a single click, as a real one does; the pair may open the page
        // only once, and the extra release ends any pressed state.
        QTest::mouseClick(link, Qt::LeftButton);
        QTest::mouseDClick(link, Qt::LeftButton);
        QTest::mouseRelease(link, Qt::LeftButton);
    }
    QCOMPARE(recorder_.opened, QList<QUrl>{server_->Root()});
}

void Form1Test::standardTextsFollowAJapaneseLocale() {
    // Installed before the window opens, so Qt's own standard texts, such as those in the entry's
    // context menu, come in Japanese.
    InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan));
    OpenWindow();
    // The caller owns the menu createStandardContextMenu returns, so unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(Control<QLineEdit>("owarine(0)")->createStandardContextMenu());
    QVERIFY(!menu->actions().isEmpty());
    QVERIFY2(menu->actions().first()->text().startsWith("元に戻す"), qPrintable(menu->actions().first()->text()));
}

void Form1Test::advertisementIsRequestedOnceWhenTheWindowOpens() {
    OpenWindow();
    // Waits up to 30 s for the first request, then another second to catch any repeat; loading the
    // page alone must send nothing to the desktop.
    QTRY_COMPARE_WITH_TIMEOUT(server_->Requests("/koukoku.html"), 1, 30000);
    QTest::qWait(1000);
    QCOMPARE(server_->Requests("/koukoku.html"), 1);
    QVERIFY(recorder_.opened.isEmpty());
}

void Form1Test::userClickedNewWindowLinkOpensInTheDefaultBrowser() {
    // The anchor covers the whole view and targets a new window, while the script calls
    // window.open with no user gesture behind it.
    server_->Serve("/koukoku.html",
                   "<html><body style='margin:0'>"
                   "<a href='/elsewhere.html' target='_blank' "
                   "style='display:block;width:100vw;height:100vh'>広告</a>"
                   "<script>window.open('/popup.html')</script></body></html>");
    OpenWindow();
    QWebEngineView* view = nullptr;
    WaitForFirstPage(view, true);
    if (QTest::currentTestFailed()) return;
    // Gives the script's pop-up time to reach the recorder if it were passed on.
    QTest::qWait(300);
    QVERIFY(recorder_.opened.isEmpty());  // the script's own pop-up is dropped

    // Clicks go to the view's focus proxy, the widget that renders the page and takes its input.
    QWidget* surface = view->focusProxy();
    QVERIFY(surface != nullptr);
    QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(recorder_.opened.size(), 1, 10000);
    // The user's new-window link goes only to the desktop: the panel stays on the advertisement,
    // and the server never sees either target requested.
    QCOMPARE(recorder_.opened.first(), server_->Root().resolved(QUrl("elsewhere.html")));
    QCOMPARE(view->url(), server_->Root().resolved(QUrl("koukoku.html")));
    QCOMPARE(server_->Requests("/elsewhere.html"), 0);
    QCOMPARE(server_->Requests("/popup.html"), 0);
}

// A link could otherwise have the desktop open any address it names, such as
// a file: or smb: address, through whatever program claims it.
void Form1Test::panelStaysOnWebPages() {
    // mailto goes to the recorder as well, so any opening the desktop made would appear in opened.
    QDesktopServices::setUrlHandler("mailto", &recorder_, "open");
    server_->Serve("/koukoku.html",
                   "<html><body style='margin:0'><a href='mailto:a@b.example' "
                   "style='display:block;width:100vw;height:100vh'>広告</a></body></html>");
    OpenWindow();
    QWebEngineView* view = nullptr;
    WaitForFirstPage(view, true);
    if (QTest::currentTestFailed()) return;
    QWidget* surface = view->focusProxy();
    QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
    QTest::qWait(1000);
    // Removed before the comparison, so the handler does not stay registered when the comparison
    // fails and returns.
    QDesktopServices::unsetUrlHandler("mailto");
    QCOMPARE(recorder_.opened, QList<QUrl>());
    QCOMPARE(view->url(), server_->Root().resolved(QUrl("koukoku.html")));
}

void Form1Test::pageDialogsNeitherShowNorBlock() {
    // The image is asked for only once every dialog has returned.
    server_->Serve("/koukoku.html",
                   "<html><body><script>alert('a'); const c = confirm('b'); const p = prompt('c', 'd');"
                   "document.body.innerHTML = `<img src='/after?c=${c}&p=${p}'>`;</script></body></html>");
    OpenWindow();
    // Dialogs that return at once put confirm's false and prompt's null into the image address;
    // the request arriving shows the script ran past all three.
    QTRY_COMPARE_WITH_TIMEOUT(server_->Requests("/after?c=false&p=null"), 1, 30000);
    // No modal dialog may be left up, and the window keeps both activation and its boxes' keyboard
    // input.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(QApplication::activeWindow(), window_.get());
    auto* today = Control<QLineEdit>("owarine(0)");
    Type(today, "120");
    QCOMPARE(today->text(), "120");
}

// The engine's own error page, in English and with buttons that took the
// focus, showed where the advertisement failed.
void Form1Test::failedPageShowsAQuietPlaceholder_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("404 Not Found") << "404";
    QTest::newRow("no answer") << "held";
}

void Form1Test::failedPageShowsAQuietPlaceholder() {
    QFETCH(QString, failure);
    const QUrl root = server_->Root();
    if (failure == "refused") server_.reset();  // the port is closed before the window opens
    // A fresh server with no pages answers every path with 404, at its own new root, which the
    // window is given.
    if (failure == "404") server_ = std::make_unique<LoopbackServer>();  // serves nothing
    if (failure == "held") server_->Hold("/koukoku.html");
    // When the server was reset, the root saved beforehand names the now-closed port.
    window_ = std::make_unique<Form1>(server_ ? server_->Root() : root);
    // A held page fails at the load timeout, which need not be the user's 10 s here.
    qobject_cast<BrowserPanel*>(Control<QWidget>("Web"))->SetLoadTimeout(std::chrono::seconds(1));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QWebEngineView* view = nullptr;
    WaitForFirstPage(view, false);
    if (QTest::currentTestFailed()) return;

    auto* panel = Control<QWidget>("Web");
    // The failed view is hidden, and the panel takes no focus and paints the window's 0,0,64
    // colour at its centre.
    QVERIFY(!view->isVisible());
    QCOMPARE(panel->focusPolicy(), Qt::NoFocus);
    QCOMPARE(panel->grab().toImage().pixelColor(panel->rect().center()), QColor(0, 0, 64));
    auto* link = Control<QWidget>("Label3");
    link->setFocus(Qt::TabFocusReason);
    // Tab from the link must wrap to the first box, passing over the panel.
    QTest::keyClick(link, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Control<QWidget>("owarine(0)"));

    // The forecast must still work with all boxes empty after the panel failed.
    QTest::mouseClick(Control<QPushButton>("yosoku"), Qt::LeftButton);
    QCOMPARE(Control<QLabel>("予想")->text(), "明日は大きな変化はないでしょう");
}

void Form1Test::closingWhileThePageIsLoadingIsPrompt() {
    // The server counts the request but never answers, so the page is still loading when close is
    // called.
    server_->Hold("/koukoku.html");
    OpenWindow();
    QTRY_COMPARE_WITH_TIMEOUT(server_->Requests("/koukoku.html"), 1, 30000);
    QElapsedTimer elapsed;
    elapsed.start();
    // close must report the window accepted the close, and closing plus destruction must take
    // under 2 s in all.
    QVERIFY(window_->close());
    window_.reset();
    QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
}

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
