#include <QApplication>
#include <QFile>
#include <QTimer>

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
    if (const std::optional<std::string> file = PriceFileArgument(argc, argv)) {
        QTimer::singleShot(0, &window, [&window, file] { window.OpenPriceFile(QFile::decodeName(file->c_str())); });
    }
    return app.exec();
}
