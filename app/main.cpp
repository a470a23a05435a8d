#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdlib>

#include "app/window_arguments.h"
#include "main_window_qt/browser_panel.h"
#include "main_window_qt/form1.h"
#include "main_window_qt/qt_translations.h"

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = AnswerWithoutWindow(argc, argv)) return *status;
    BrowserPanel::PrepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName("yotsubane");
    QApplication::setApplicationVersion(YOTSUBANE_VERSION);
    QApplication::setDesktopFileName(YOTSUBANE_APP_ID);
    InstallQtTranslations();
    Form1 window(QUrl(QStringLiteral(YOTSUBANE_SITE_URL)));
    window.show();
    QStringList files;
    for (const std::string& file : PriceFileArguments(argc, argv)) files << QFile::decodeName(file.c_str());
    if (!files.empty()) QTimer::singleShot(0, &window, [&window, files] { window.OpenPriceFiles(files); });
    // A file still being read must not hold the program: it ends at once.
    std::_Exit(app.exec());
}
