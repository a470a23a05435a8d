// The window program under real window systems, seen from outside: on an X
// display (Xvfb), how often its window is mapped; under a Wayland compositor
// (weston's headless backend), its surfaces, its frame and what a maximize
// request does. Runs on an X display; starts its own weston.

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "tests/host_commands.h"
#include "tests/loopback_server.h"

namespace {

const QByteArray kAdvertisement =
    "<html><body style='background:#ff8000'><img src='/loaded.png'></body></html>";

struct XEvents {
    int maps = 0;
    int unmaps = 0;
};

}  // namespace

class WindowSystemTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowIsMappedOnceOnX11();
    void waylandWindowKeepsOneSurfaceAndSurvivesMaximize();

private:
    void Start(const QProcessEnvironment& environment);
    QByteArray Ask(const QByteArray& command, const QByteArray& answer) {
        return AskHost(*host_, command, answer);
    }
    void Close();

    std::unique_ptr<LoopbackServer> server_;
    std::unique_ptr<QProcess> host_;
};

void WindowSystemTest::init() {
    server_ = std::make_unique<LoopbackServer>();
    server_->Serve("/koukoku.html", kAdvertisement);
}

void WindowSystemTest::cleanup() {
    if (host_ && host_->state() != QProcess::NotRunning) {
        host_->kill();
        host_->waitForFinished();
    }
    host_.reset();
    server_.reset();
}

void WindowSystemTest::Start(const QProcessEnvironment& environment) {
    host_ = std::make_unique<QProcess>();
    host_->setProcessEnvironment(environment);
    host_->start(FORM1_HOST_PATH, {server_->Root().toString()});
    QVERIFY(host_->waitForStarted());
}

void WindowSystemTest::Close() {
    host_->write("close\n");
    QVERIFY(host_->waitForFinished(5000));
    QCOMPARE(host_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(host_->exitCode(), 0);
}

// The arrival of the web view made Qt replace the window's native window:
// the window was mapped, unmapped and mapped again, black in between.
void WindowSystemTest::windowIsMappedOnceOnX11() {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(x));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    Start(environment);
    QTRY_COMPARE_WITH_TIMEOUT(server_->Requests("/loaded.png"), 1, 30000);
    QTest::qWait(1000);

    XEvents seen;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect) {
            ++seen.maps;
        }
        if (type == XCB_UNMAP_NOTIFY) ++seen.unmaps;
        free(event);
    }
    xcb_disconnect(x);
    QCOMPARE(seen.maps, 1);
    QCOMPARE(seen.unmaps, 0);
    Close();
}

// Qt's own Wayland frame offered maximize and minimize boxes, and a window of
// fixed size that the compositor had maximized was a protocol error that
// ended the program.
void WindowSystemTest::waylandWindowKeepsOneSurfaceAndSurvivesMaximize() {
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess weston;
    weston.setProcessEnvironment(environment);
    weston.start("weston", {"--backend=headless-backend.so", "--socket=yotsubane-test", "--idle-time=0",
                            "--width=1024", "--height=768"});
    QVERIFY(weston.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath("yotsubane-test")), 10000);

    environment.insert("WAYLAND_DISPLAY", "yotsubane-test");
    environment.insert("QT_QPA_PLATFORM", "wayland");
    environment.insert("WAYLAND_DEBUG", "client");
    Start(environment);
    QTRY_COMPARE_WITH_TIMEOUT(server_->Requests("/loaded.png"), 1, 30000);
    QCOMPARE(Ask("frame", "frame"), "frame close");

    const QByteArray entries = "120\t3000\t110\t2000\t100\t1000";
    host_->write("fill " + entries + "\n");
    host_->write("maximize\n");
    QTest::qWait(1500);
    QCOMPARE(host_->state(), QProcess::Running);
    QCOMPARE(Ask("state", "state"), "state 489x324\t" + entries);  // 298 + the title bar

    const QByteArray protocol = host_->readAllStandardError();
    QCOMPARE(protocol.count(".get_toplevel("), 1);
    QVERIFY(!QString::fromUtf8(protocol).contains(QRegularExpression(R"(xdg_toplevel@\d+\.destroy\(\))")));
    QVERIFY(!protocol.contains("error("));
    Close();
    weston.terminate();
    weston.waitForFinished();
}

QTEST_GUILESS_MAIN(WindowSystemTest)
#include "window_system_test.moc"
