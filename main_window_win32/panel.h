#pragma once

// What the window asks of its advertisement panel: show one address, and
// follow the panel's rectangle. The real panel is the system's web browser
// control (browser_control.h); tests put a stand-in in its place.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

class Panel {
public:
    virtual ~Panel() = default;
    virtual void Navigate(const std::wstring& address) = 0;
    virtual void Move(const RECT& rect) = 0;
};

// Makes the panel inside `parent` at `rect`, or nullptr when it cannot be
// made; the window then shows an empty panel and works as before.
using PanelFactory = std::function<std::unique_ptr<Panel>(HWND parent, const RECT& rect)>;
