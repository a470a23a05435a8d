#include "browser_panel.h"

#include <QApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPainter>
#include <QTimer>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "panel_engine.h"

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

void Report(const QString& problem) {
    std::fprintf(stderr, "yotsubane: %s\n", qPrintable(problem));
}

// Qt WebEngine warns whenever it is loaded from a module, and once more when
// it finds no GPU rendering to share, which the panel never asks for. These
// two, and nothing else, are kept from the user's terminal.
QtMessageHandler g_next_handler = nullptr;

void DropModuleLoadWarnings(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    const bool expected =
        type == QtWarningMsg &&
        (message.startsWith(u"Qt WebEngine seems to be initialized from a plugin.") ||
         message.trimmed() == u"No suitable graphics backend found");
    if (!expected) g_next_handler(type, context, message);
}

// Installed beside the program: YOTSUBANE_PANEL_MODULE is the module's path
// relative to the program's folder, the same in the build tree.
CreatePanelEngineFunction LoadEngineModule() {
    if (g_next_handler == nullptr) g_next_handler = qInstallMessageHandler(DropModuleLoadWarnings);
    QLibrary module(QApplication::applicationDirPath() + "/" YOTSUBANE_PANEL_MODULE);
    const auto create =
        reinterpret_cast<CreatePanelEngineFunction>(module.resolve(kCreatePanelEngineSymbol));
    if (create == nullptr) {
        Report("the advertisement panel stays empty: " + module.errorString());
    }
    return create;
}

}  // namespace

BrowserPanel::BrowserPanel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

BrowserPanel::~BrowserPanel() = default;

void BrowserPanel::PrepareProcess() {
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    QApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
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
    if (SandboxUnavailable()) {
        Report("running as root, the web engine cannot use its sandbox, so the advertisement "
               "panel stays empty; set QTWEBENGINE_DISABLE_SANDBOX=1 to show it without the "
               "sandbox");
        ShowPlaceholder();
        return;
    }
    const CreatePanelEngineFunction create = LoadEngineModule();
    if (create == nullptr) {
        ShowPlaceholder();
        return;
    }
    engine_.reset(create(this, [this] { ShowPlaceholder(); }));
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
