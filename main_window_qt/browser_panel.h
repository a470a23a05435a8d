#pragma once

// The embedded browser panel. It shows one web page, writes nothing to disk
// (no cache, cookies, storage or history), hands the addresses of new-window
// requests to the user's default browser, and never holds back the window:
// its web engine is a module of its own, loaded after the panel's first
// paint. Where there is no page to show (the engine missing, the page
// failing, no sandbox for the engine), the panel shows a quiet placeholder in
// the window's colours that takes no focus.

#include <QUrl>
#include <QWidget>
#include <chrono>
#include <memory>

class PanelEngine;

class BrowserPanel : public QWidget {
    Q_OBJECT

public:
    explicit BrowserPanel(QWidget* parent = nullptr);
    ~BrowserPanel() override;

    // Shows the page at `address`; nothing waits for it.
    void Navigate(const QUrl& address);

    // How long a page may take before the placeholder shows instead: 10 s
    // unless set, before the engine starts, to something else.
    void SetLoadTimeout(std::chrono::milliseconds timeout) { load_timeout_ = timeout; }

    // Call before the QApplication exists: turns off the shader caches that
    // the graphics stack would otherwise write under the user's home, the
    // engine's start-up chatter on standard error, the OpenGL libraries and
    // the unsandboxed zygote that the panel never uses. The settings made in
    // the environment for this are taken back once the engine is made.
    static void PrepareProcess();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void StartEngine();
    void ShowPlaceholder();

    QUrl address_;
    // A page that neither answers nor fails would otherwise keep the panel blank forever.
    std::chrono::milliseconds load_timeout_{10000};
    bool engine_scheduled_ = false;
    std::unique_ptr<PanelEngine> engine_;
};
