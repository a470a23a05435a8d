// The advertisement panel's web engine: Qt WebEngine behind the small
// PanelEngine interface, built as a module that the panel loads after the
// window's first paint.

#include <QAuthenticator>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <string>
#include <type_traits>

#include "main_window/panel_links.h"
#include "main_window_qt/default_browser.h"
#include "main_window_qt/panel_engine.h"

namespace {

std::string Text(const QUrl& address) { return address.toString().toStdString(); }

// An advertisement has no business asking the user anything: its dialogs
// show nothing and its script goes on as if they were dismissed.
class PanelPage : public QWebEnginePage {
public:
    PanelPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::newWindowRequested, this, &PanelPage::OpenElsewhere);
        connect(this, &QWebEnginePage::authenticationRequired, this,
                [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
        settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    }

protected:
    // The panel is a window onto the publisher's web site, never onto files
    // or other local schemes.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return panel_links::MayShowInPanel(Text(url), isMainFrame);
    }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
        return {};
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    // Pop-ups a page opens by itself are dropped; a link the user clicked
    // opens in the default browser, as any other link to the outside would.
    static void OpenElsewhere(QWebEngineNewWindowRequest& request) {
        if (panel_links::OpensInDefaultBrowser(Text(request.requestedUrl()), request.isUserInitiated())) {
            OpenInDefaultBrowser(request.requestedUrl());
        }
    }
};

class WebEngine final : public PanelEngine {
public:
    WebEngine(QWidget* panel, std::chrono::milliseconds load_timeout, std::function<void()> failed)
        : profile_(new QWebEngineProfile),  // no storage name: off the record
          view_(new QWebEngineView(panel)),
          failed_(std::move(failed)) {
        view_->setPage(new PanelPage(profile_, view_));
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        timeout_.setSingleShot(true);
        timeout_.setInterval(load_timeout);
        QObject::connect(&timeout_, &QTimer::timeout, view_, [this] {
            view_->stop();
            failed_();
        });
        QObject::connect(view_->page(), &QWebEnginePage::loadingChanged, view_,
                         [this](const QWebEngineLoadingInfo& info) { LoadingChanged(info); });
    }

    ~WebEngine() override {
        // A page must go before its profile.
        delete view_;
        delete profile_;
    }

    QWidget* View() override { return view_; }
    void Load(const QUrl& address) override { view_->load(address); }

private:
    void LoadingChanged(const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                timeout_.start();
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                timeout_.stop();
                failed_();
                break;
            default:
                timeout_.stop();
        }
    }

    QWebEngineProfile* profile_;
    QWebEngineView* view_;
    std::function<void()> failed_;
    QTimer timeout_;
};

}  // namespace

extern "C" Q_DECL_EXPORT PanelEngine* CreatePanelEngine(QWidget* panel, std::chrono::milliseconds load_timeout,
                                                        std::function<void()> failed) {
    static bool process_prepared = false;
    if (!process_prepared) {
        process_prepared = true;
        // Chromium then draws on the CPU and Qt WebEngine wants no OpenGL
        // context shared with the window, so the window keeps the native
        // surface it was first shown with.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    return new WebEngine(panel, load_timeout, std::move(failed));
}

static_assert(std::is_same_v<decltype(&CreatePanelEngine), CreatePanelEngineFunction>);
