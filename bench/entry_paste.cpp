// How long the window takes over a huge paste into an entry, and over each
// change of focus after it: the paste of CHARACTERS sevens (10,000,000 by
// default) by Ctrl+V into today's close, then focus to the next entry and
// back, each timed to its last repaint. Medians of RUNS (5).
// usage: QT_QPA_PLATFORM=offscreen entry_paste [CHARACTERS] [RUNS]

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "main_window_qt/browser_panel.h"
#include "main_window_qt/form1.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds that `step` and the repaint it asks for take.
template <typename Step>
double Timed(QWidget& window, Step step) {
    QElapsedTimer timer;
    timer.start();
    step();
    QApplication::processEvents();
    window.repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    BrowserPanel::PrepareProcess();
    QApplication app(argc, argv);
    const int characters = argc > 1 ? std::atoi(argv[1]) : 10'000'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QGuiApplication::clipboard()->setText(QString(characters, '7'));
    std::vector<double> paste, away, back;
    for (int run = 0; run < runs; ++run) {
        Form1 window(QUrl("http://127.0.0.1:9/"));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return 1;
        auto* today = window.findChild<QLineEdit*>("owarine(0)");
        auto* next = window.findChild<QLineEdit*>("dekidaka(0)");
        today->setFocus();
        paste.push_back(Timed(window, [&] { QTest::keyClick(today, Qt::Key_V, Qt::ControlModifier); }));
        away.push_back(Timed(window, [&] { next->setFocus(); }));
        back.push_back(Timed(window, [&] { today->setFocus(); }));
        if (run == 0) std::printf("today's close holds %lld characters\n", static_cast<long long>(today->text().size()));
    }
    std::printf("paste %.0f ms, focus away %.0f ms, focus back %.0f ms (medians of %d)\n", Median(paste),
                Median(away), Median(back), runs);
}
