#pragma once

// What the advertisement panel asks of its web engine. The engine lives in a
// module of its own, loaded only after the window's first paint, so that the
// window program itself links Qt Widgets alone and starts as fast as any
// plain window.

#include <QUrl>
#include <chrono>
#include <functional>

class QWidget;

class PanelEngine {
public:
    virtual ~PanelEngine() = default;

    // The view that shows the page: a child of the panel the engine was made for.
    virtual QWidget* View() = 0;

    // Shows the page at `address`. A page that cannot be shown (no such host,
    // refused, an HTTP error status, no answer within the load timeout the
    // engine was made with) calls its `failed` callback, once per failed load.
    virtual void Load(const QUrl& address) = 0;
};

// The module's one entry point, CreatePanelEngine: an engine whose view is a
// child of `panel`, off the record (nothing reaches the disk), whose pages
// can neither block the window with dialogs nor leave the web.
using CreatePanelEngineFunction = PanelEngine* (*)(QWidget* panel, std::chrono::milliseconds load_timeout,
                                                   std::function<void()> failed);
inline constexpr char kCreatePanelEngineSymbol[] = "CreatePanelEngine";
