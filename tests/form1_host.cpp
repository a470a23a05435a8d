// The window as the program starts it, but with the site root given as the
// first argument, so tests can point it at a server of their own. It reads
// commands on standard input and answers on standard output:
//   close        closes the window as its close box would
//   grab FILE    saves a picture of the window, then says "grabbed"
//   state        says "state WIDTHxHEIGHT ENTRY..." (the entries' texts, tab-separated)
//   fill T1..T6  sets the six entries, in keyboard order (tab-separated texts)
//   maximize     asks the window system to maximize the window
//   frame        says "frame BOX..." for the boxes of the title bar the window
//                draws itself, or "frame system" where the window system draws it
//   panel        says "panel shown" once the page's #ff8000 shows at the panel's
//                centre, else "panel waiting"
//   link         presses the link to the home page
// Addresses handed to the default browser are said as "open ADDRESS" instead,
// unless FORM1_HOST_DEFAULT_BROWSER is set: then the system opens them.

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>

#include "main_window_qt/browser_panel.h"
#include "main_window_qt/form1.h"
#include "main_window_qt/qt_translations.h"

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

QList<QLineEdit*> Entries(const QWidget& window) {
    QList<QLineEdit*> entries;
    for (const char* name : {"owarine(0)", "dekidaka(0)", "owarine(1)", "dekidaka(1)", "owarine(2)",
                             "dekidaka(2)"}) {
        entries.append(window.findChild<QLineEdit*>(QString::fromLatin1(name)));
    }
    return entries;
}

QString State(const QWidget& window) {
    QString line = QStringLiteral("state %1x%2").arg(window.width()).arg(window.height());
    for (const QLineEdit* entry : Entries(window)) line += '\t' + entry->text();
    return line;
}

void Fill(const QWidget& window, const QString& texts) {
    const QStringList parts = texts.split('\t');
    const QList<QLineEdit*> entries = Entries(window);
    for (qsizetype i = 0; i < entries.size() && i < parts.size(); ++i) entries[i]->setText(parts[i]);
}

QString Frame(const QWidget& window) {
    const QWidget* bar = window.findChild<QWidget*>("TitleBar");
    if (bar == nullptr || !(window.windowFlags() & Qt::FramelessWindowHint)) return "frame system";
    QStringList boxes;
    for (const QAbstractButton* box : bar->findChildren<QAbstractButton*>()) boxes.append(box->objectName());
    return "frame " + boxes.join(' ');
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
    if (qEnvironmentVariableIsEmpty("FORM1_HOST_DEFAULT_BROWSER")) {
        QDesktopServices::setUrlHandler("http", &browser, "open");
        QDesktopServices::setUrlHandler("https", &browser, "open");
    }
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
        } else if (line.startsWith(u"fill ")) {
            Fill(window, line.mid(5));
        } else if (line == u"frame") {
            Say(Frame(window));
        } else if (line == u"maximize") {
            window.showMaximized();
        } else if (line == u"panel") {
            QWidget* panel = window.findChild<QWidget*>("Web");
            const bool shown = panel->grab().toImage().pixelColor(panel->rect().center()) == QColor(0xff, 0x80, 0);
            Say(shown ? "panel shown" : "panel waiting");
        } else if (line == u"link") {
            window.findChild<QAbstractButton*>("Label3")->click();
        }
    });
    const int status = app.exec();
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    return status;
}

#include "form1_host.moc"
