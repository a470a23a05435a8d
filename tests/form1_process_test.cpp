// The window program as a whole process: what it leaves on disk and behind
// it when it ends, and how it starts as root.

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

#include "tests/host_commands.h"
#include "tests/loopback_server.h"

class Form1ProcessTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writesNothingUnderAnEmptyHome();
    void closingWhileThePageIsLoadingEndsEveryProcess();
    void asRootWithoutTheSandboxVariableTheWindowStaysUp();
    void pageShowsInThePanel_data();
    void pageShowsInThePanel();
    void withoutTheEngineModuleThePanelStaysEmpty();

private:
    void Start(QProcessEnvironment environment, const QString& program = FORM1_HOST_PATH);
    QString HostIn(const QString& prefix) const;
    QByteArray Ask(const QByteArray& command, const QByteArray& answer) {
        return AskHost(*host_, command, answer);
    }
    void CloseAndWait();
    QStringList ProcessesWithMarker() const;

    std::unique_ptr<LoopbackServer> server_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QProcess> host_;
    QString marker_;
};

void Form1ProcessTest::init() {
    server_ = std::make_unique<LoopbackServer>();
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    marker_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void Form1ProcessTest::cleanup() {
    if (host_ && host_->state() != QProcess::NotRunning) {
        host_->kill();
        host_->waitForFinished();
    }
    host_.reset();
    server_.reset();
}

// Each test's processes carry a marker in their environment, which web-engine
// helper processes inherit, so any left behind can be found.
void Form1ProcessTest::Start(QProcessEnvironment environment, const QString& program) {
    environment.insert("HOME", home_->path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        environment.remove(name);
    }
    environment.insert("YOTSUBANE_TEST_MARKER", marker_);
    host_ = std::make_unique<QProcess>();
    host_->setProcessEnvironment(environment);
    host_->setProgram(program);
    host_->setArguments({server_->Root().toString()});
    host_->start();
    QVERIFY(host_->waitForStarted());
}

// A copy of the host in PREFIX/bin, where the window program is installed.
QString Form1ProcessTest::HostIn(const QString& prefix) const {
    QDir().mkpath(prefix + "/bin");
    const QString host = prefix + "/bin/form1_host";
    QFile::copy(FORM1_HOST_PATH, host);
    return host;
}

void Form1ProcessTest::CloseAndWait() {
    QElapsedTimer elapsed;
    elapsed.start();
    host_->write("close\n");
    QVERIFY(host_->waitForFinished(5000));
    QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(host_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(host_->exitCode(), 0);
}

QStringList Form1ProcessTest::ProcessesWithMarker() const {
    const QByteArray wanted = "YOTSUBANE_TEST_MARKER=" + marker_.toLatin1();
    QStringList found;
    for (const QString& pid : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
        QFile environment("/proc/" + pid + "/environ");
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(wanted)) {
            found.append(pid);
        }
    }
    return found;
}

void Form1ProcessTest::writesNothingUnderAnEmptyHome() {
    // The image is asked for only once the page has been parsed and laid out.
    server_->Serve("/koukoku.html",
                   "<html><body><p>広告</p><img src='/loaded.png'>"
                   "<script>localStorage.setItem('k', 'v'); document.cookie = 'c=1';</script>"
                   "</body></html>");
    Start(QProcessEnvironment::systemEnvironment());
    QTRY_COMPARE_WITH_TIMEOUT(server_->Requests("/loaded.png"), 1, 30000);
    QTest::qWait(1000);
    CloseAndWait();

    QStringList written;
    QDirIterator it(home_->path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) written.append(it.next());
    QCOMPARE(written, QStringList());
}

// The process lived on for up to two seconds after its window had gone.
void Form1ProcessTest::closingWhileThePageIsLoadingEndsEveryProcess() {
    server_->Hold("/koukoku.html");
    Start(QProcessEnvironment::systemEnvironment());
    QTRY_COMPARE_WITH_TIMEOUT(server_->Requests("/koukoku.html"), 1, 30000);
    QVERIFY(ProcessesWithMarker().size() > 1);  // the engine's helpers are running
    QElapsedTimer elapsed;
    elapsed.start();
    CloseAndWait();
    QTRY_COMPARE_WITH_TIMEOUT(ProcessesWithMarker(), QStringList(), 2000);
    QVERIFY2(elapsed.elapsed() < 500, qPrintable(QString::number(elapsed.elapsed())));
}

void Form1ProcessTest::asRootWithoutTheSandboxVariableTheWindowStaysUp() {
    if (geteuid() != 0) QSKIP("only root runs without the engine's sandbox");
    server_->Serve("/koukoku.html", "<p>広告</p>");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
    Start(environment);
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += host_->readAllStandardError()).contains("QTWEBENGINE_DISABLE_SANDBOX"),
                             10000);
    QTest::qWait(2000);
    errors += host_->readAllStandardError();
    QCOMPARE(errors.count("yotsubane:"), 1);
    QCOMPARE(host_->state(), QProcess::Running);
    QCOMPARE(server_->Requests("/koukoku.html"), 0);
    CloseAndWait();
}

void Form1ProcessTest::pageShowsInThePanel_data() {
    QTest::addColumn<bool>("installed");
    QTest::newRow("build tree") << false;
    QTest::newRow("installed prefix") << true;
}

void Form1ProcessTest::pageShowsInThePanel() {
    QFETCH(bool, installed);
    QString host = FORM1_HOST_PATH;
    QTemporaryDir prefix;
    if (installed) {
        QProcess install;
        install.setStandardOutputFile(QProcess::nullDevice());
        install.start(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(60000));
        QCOMPARE(install.exitCode(), 0);
        host = HostIn(prefix.path());
    }
    server_->Serve("/koukoku.html",
                   "<html><body style='background:#ff8000'><img src='/loaded.png'></body></html>");
    Start(QProcessEnvironment::systemEnvironment(), host);
    QTRY_COMPARE_WITH_TIMEOUT(server_->Requests("/loaded.png"), 1, 30000);
    const QString picture = home_->filePath("window.png");
    const QPoint panelCentre(303 + 175 / 2, 12 + 271 / 2);
    // Once seen, it stays seen: QTRY checks its condition once more after
    // the wait, and a second grab taken while the engine hands over a frame
    // once found the panel blank (one run in ten).
    bool shown = false;
    QTRY_VERIFY_WITH_TIMEOUT(shown || (shown = Ask("grab " + picture.toLocal8Bit(), "grabbed") == "grabbed" &&
                                                QImage(picture).pixelColor(panelCentre) == QColor(0xff, 0x80, 0)),
                             10000);
    CloseAndWait();
}

// The window's package may be installed without the panel's: one line
// says why the panel is empty, in the user's language, and the window works.
void Form1ProcessTest::withoutTheEngineModuleThePanelStaysEmpty() {
    const std::pair<const char*, QByteArray> languages[] = {
        {"C.UTF-8", "the advertisement panel stays empty"},
        {"ja_JP.UTF-8", "広告の欄は空のままです"},
    };
    for (const auto& [locale, said] : languages) {
        QTemporaryDir prefix;
        server_->Serve("/koukoku.html", "<p>広告</p>");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("LC_ALL");
        environment.remove("LC_MESSAGES");
        environment.insert("LANG", locale);
        Start(environment, HostIn(prefix.path()));
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += host_->readAllStandardError()).contains("yotsubane:"), 10000);
        QTest::qWait(1000);
        errors += host_->readAllStandardError();
        QCOMPARE(errors.count("yotsubane:"), 1);
        QVERIFY2(errors.contains(said), errors.constData());
        QCOMPARE(Ask("state", "state"), "state 489x298\t\t\t\t\t\t");
        CloseAndWait();
    }
}

QTEST_GUILESS_MAIN(Form1ProcessTest)
#include "form1_process_test.moc"
