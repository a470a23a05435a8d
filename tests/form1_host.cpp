// The window as the program starts it, but with the site root given as the
// first argument, so tests can point it at a server of their own. It reads
// commands on standard input and answers on standard output:
//   close        closes the window as its close box would
//   grab FILE    saves a picture of the window, then says "grabbed"
//   state        says "state WIDTHxHEIGHT ENTRY..." (the entries' texts, tab-separated)
//   maximize     asks the window system to maximize the window
// Addresses handed to the default browser are said as "open ADDRESS" instead.

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>

#include "browser_panel.h"
#include "form1.h"
#include "qt_translations.h"

namespace {

void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class BrowserStandIn : public QObject {
    Q_OBJECT

public slots:
    void open(const QUrl& url) { Say("open " + url.toString()); }
};

QString State(const QWidget& window) {
    QString line = QStringLiteral("state %1x%2").arg(window.width()).arg(window.height());
    for (const char* name : {"owarine(0)", "dekidaka(0)", "owarine(1)", "dekidaka(1)", "owarine(2)",
                             "dekidaka(2)"}) {
        line += '\t' + window.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    }
    return line;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: form1_host SITE_ROOT\n", stderr);
        return 2;
    }
    BrowserPanel::PrepareProcess();
    QApplication app(argc, argv);
    InstallQtTranslations();
    BrowserStandIn browser;
    QDesktopServices::setUrlHandler("http", &browser, "open");
    QDesktopServices::setUrlHandler("https", &browser, "open");
    Form1 window{QUrl(QString::fromLocal8Bit(argv[1]))};
    window.show();

    QSocketNotifier commands(0, QSocketNotifier::Read);
    QTextStream input(stdin);
    QObject::connect(&commands, &QSocketNotifier::activated, &window, [&] {
        const QString line = input.readLine();
        if (line == u"close" || input.atEnd()) {
            window.close();
        } else if (line.startsWith(u"grab ")) {
            window.grab().save(line.mid(5));
            Say("grabbed");
        } else if (line == u"state") {
            Say(State(window));
        } else if (line == u"maximize") {
            window.showMaximized();
        }
    });
    const int status = app.exec();
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    return status;
}

#include "form1_host.moc"
