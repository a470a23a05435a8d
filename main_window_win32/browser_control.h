#pragma once

// The system's web browser control (CLSID_WebBrowser, "Shell.Explorer"),
// hosted in place by a minimal OLE container of the program's own: client
// site, in-place site and frame, nothing from ATL or MFC. Script errors show
// no dialog; what a page may open is BrowserEvents' rule. Needs
// OleInitialize on the thread.

#include "main_window_win32/panel.h"

std::unique_ptr<Panel> CreateBrowserControl(HWND parent, const RECT& rect);
