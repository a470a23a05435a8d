#pragma once

// The window's remembered state (main_window/remembered.h) in Qt's settings
// for the user: on Linux $XDG_CONFIG_HOME/yotsubane/yotsubane.conf, which a
// test points at a folder of its own. Each change is written at once, for
// the program ends without unwinding.

#include <QStringList>
#include <optional>
#include <vector>

#include "main_window/list_place.h"

class QWidget;

QStringList RememberedOpened();
std::optional<ScreenBox> RememberedPlace(const char* window);

// Whether the change was written; a failed write loses only what would be
// remembered, and is not worth a word to the user.
bool RememberOpened(const QStringList& paths);
bool RememberPlace(const char* window, const ScreenBox& frame);

// Every screen's work area, the one the window is on first.
std::vector<ScreenBox> WorkAreas(const QWidget* window);
ScreenBox FrameOf(const QWidget* window);
