#pragma once

// What the window keeps between runs, so that a start without arguments
// finds the user where they left off: the files or folder last opened and
// where each window stood. Each platform keeps it in its own store (Qt's
// settings, the Windows registry under kRememberedKey); this file says what
// is kept and how a place kept from another screen comes back into view.

#include <optional>
#include <span>

#include "main_window/list_place.h"

// The names both stores keep them under: the paths last opened, and each
// window's frame (left, top, right, bottom in screen pixels).
inline constexpr char kOpenedName[] = "Opened";
inline constexpr char kMainPlaceName[] = "MainWindow";
inline constexpr char kListPlaceName[] = "ListWindow";

// The Windows registry key under HKEY_CURRENT_USER, which the uninstaller
// removes.
inline constexpr wchar_t kRememberedKey[] = L"Software\\Yotsubane";

// `frame` brought into view: on the work area that holds most of it, moved
// in from that area's edges and cut to it where it is larger; on the first
// work area where none holds any of it (a screen since taken away). None for
// a frame without width or height, or no work area: a store edited by hand
// or from a broken write is not trusted.
std::optional<ScreenBox> KeptOnScreen(const ScreenBox& frame, std::span<const ScreenBox> work_areas);

// A window as large as `now`, where `remembered` had it, brought into view
// as KeptOnScreen does: the main window's size is the design's, whatever
// was remembered.
std::optional<ScreenBox> KeptAt(const ScreenBox& now, const ScreenBox& remembered, std::span<const ScreenBox> work_areas);
