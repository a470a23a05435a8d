#include "main_window_qt/browser_panel.h"

#include <QApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "main_window_qt/panel_engine.h"
#include "messages/language.h"

namespace {

// The engine refuses to start its sandbox as root and ends the whole process
// instead; without the sandbox no remote page should be rendered at all.
bool SandboxUnavailable() {
#ifdef Q_OS_UNIX
    return geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX");
#else
    return false;
#endif
}

// One line on standard error, in the user's language.
void Report(const messages::Message& problem) {
    std::fprintf(stderr, "yotsubane: %s\n", messages::Say(problem).c_str());
}

// Qt WebEngine warns whenever it is loaded from a module, and once more when
// it finds no GPU rendering to share, which the panel never asks for; on
// Wayland, Qt says twice that it loads no OpenGL buffer integration when
// told to load none. These, and nothing else, are kept from the user's
// terminal.
QtMessageHandler g_next_handler = nullptr;
bool g_wayland_buffers_refused = false;

void DropExpectedWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool wayland_buffers =
        g_wayland_buffers_refused && qstrcmp(context.category, "qt.qpa.wayland") == 0 &&
        (message == u"Failed to load client buffer integration: \"none\"" ||
         message.startsWith(u"Available client buffer integrations:"));
    const bool expected =
        type == QtWarningMsg &&
        (wayland_buffers || message.startsWith(u"Qt WebEngine seems to be initialized from a plugin.") ||
         message.trimmed() == u"No suitable graphics backend found");
    if (!expected) g_next_handler(type, context, message);
}

// Installed beside the program: YOTSUBANE_PANEL_MODULE is the module's path
// relative to the program's folder, the same in the build tree.
CreatePanelEngineFunction LoadEngineModule() {
    QLibrary module(QApplication::applicationDirPath() + "/" YOTSUBANE_PANEL_MODULE);
    const auto create =
        reinterpret_cast<CreatePanelEngineFunction>(module.resolve(kCreatePanelEngineSymbol));
    if (create == nullptr) {
        Report(messages::Msg("the advertisement panel stays empty: {1}", module.errorString().toStdString()));
    }
    return create;
}

// Settings the window makes for the web engine alone: made before
// QApplication, and taken back once the engine is made, so that nothing the
// window starts later (the default browser) inherits them.
struct SavedVariable {
    const char* name;
    std::optional<QByteArray> before;
};

std::vector<SavedVariable>& EngineSettings() {
    static std::vector<SavedVariable> saved;
    return saved;
}

void SetForEngine(const char* name, const QByteArray& value) {
    EngineSettings().push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    qputenv(name, value);
}

void TakeBackEngineSettings() {
    for (const auto& [name, before] : EngineSettings()) {
        if (before) {
            qputenv(name, *before);
        } else {
            qunsetenv(name);
        }
    }
    EngineSettings().clear();
}

}  // namespace

BrowserPanel::BrowserPanel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

BrowserPanel::~BrowserPanel() = default;

void BrowserPanel::PrepareProcess() {
    SetForEngine("MESA_SHADER_CACHE_DISABLE", "true");
    // Qt WebEngine's start-up asks Qt's GLX integration for its client
    // string, which loads Mesa and LLVM (25 MiB) though nothing here draws
    // with OpenGL: the engine draws in software. A choice of the user's stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) SetForEngine("QT_XCB_GL_INTEGRATION", "none");
    // The same on Wayland, where Qt's EGL buffer integration loads them.
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION")) {
        SetForEngine("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
        g_wayland_buffers_refused = true;
    }
    // Chromium's unsandboxed zygote only serves processes this panel never
    // starts (GPU, utilities without a sandbox): one process and 8 MiB fewer.
    // The renderers still come from the sandboxed zygote; a test checks that
    // they are sandboxed, should a later Chromium ignore or change the switch.
    SetForEngine("QTWEBENGINE_CHROMIUM_FLAGS",
                 (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --no-unsandboxed-zygote").trimmed());
    QApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    if (g_next_handler == nullptr) g_next_handler = qInstallMessageHandler(DropExpectedWarnings);
    // The engine reports its graphics set-up at every start; QT_LOGGING_RULES
    // can still bring it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

void BrowserPanel::Navigate(const QUrl& address) {
    address_ = address;
    if (engine_) engine_->Load(address_);
}

void BrowserPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Loading the engine blocks for a noticeable moment; doing it from the
    // event loop after this paint lets the window appear first.
    if (!engine_scheduled_) {
        engine_scheduled_ = true;
        QTimer::singleShot(0, this, &BrowserPanel::StartEngine);
    }
}

void BrowserPanel::StartEngine() {
    // The engine reads its settings as it is made, and never again.
    const auto taken_back = qScopeGuard(TakeBackEngineSettings);
    if (SandboxUnavailable()) {
        Report(messages::Msg("running as root, the web engine cannot use its sandbox, so the advertisement "
                             "panel stays empty; set QTWEBENGINE_DISABLE_SANDBOX=1 to show it without the "
                             "sandbox"));
        ShowPlaceholder();
        return;
    }
    const CreatePanelEngineFunction create_engine = LoadEngineModule();
    if (create_engine == nullptr) {
        ShowPlaceholder();
        return;
    }
    engine_.reset(create_engine(this, load_timeout_, [this] { ShowPlaceholder(); }));
    QWidget* view = engine_->View();
    view->setGeometry(rect());
    view->show();
    setFocusProxy(view);
    if (!address_.isEmpty()) engine_->Load(address_);
}

void BrowserPanel::ShowPlaceholder() {
    if (engine_) engine_->View()->hide();
    setFocusProxy(nullptr);
    setFocusPolicy(Qt::NoFocus);
    update();
}
