/*
 * Starts the Linux window program. It answers --help, --version and unknown options before any
 * window exists, then sets up Qt and builds the main form with the site address. It then hands the
 * form the price files named on the command line and runs the event loop.
 */
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/window_arguments.h"
#include "main_window_qt/browser_panel.h"
#include "main_window_qt/form1.h"
#include "main_window_qt/qt_translations.h"

namespace {

// True only when every byte was written and the flush succeeded, so a closed or full output turns
// --help or --version into exit status 3 in AnswerWithoutWindow.
bool Print(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const WindowProgram program{"yotsubane", true, [](const std::string& text) { return Print(stdout, text); },
                                [](const std::string& text) { Print(stderr, text); }};
    // Runs before QApplication exists, so --help and --version need no display; the program's own
    // name is left out, as AnswerWithoutWindow expects.
    if (const std::optional<int> status = AnswerWithoutWindow({argv + 1, argv + argc}, program)) return *status;
    BrowserPanel::PrepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName("yotsubane");
    QApplication::setApplicationVersion(YOTSUBANE_VERSION);
    QApplication::setDesktopFileName(YOTSUBANE_APP_ID);
    InstallQtTranslations();
    Form1 window(QUrl(QStringLiteral(YOTSUBANE_SITE_URL)));
    QStringList files;
    // QApplication's constructor has already taken Qt's own options out of argc and argv, so only
    // file and folder arguments remain here; each is decoded as a local file name.
    for (const std::string& file : PriceFileArguments(argc, argv)) files << QFile::decodeName(file.c_str());
    window.StartWith(files);
    window.show();
    // A file still being read must not hold the program: it ends at once.
    std::_Exit(app.exec());
}
