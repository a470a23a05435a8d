#pragma once

// The window's remembered state (main_window/remembered.h) in the registry,
// under HKEY_CURRENT_USER\Software\Yotsubane, which the uninstaller removes:
// the paths last opened as a REG_MULTI_SZ, each window's frame as a REG_SZ
// "left,top,right,bottom" a user can read in regedit. Anything else there
// (another type, a broken number) reads as nothing remembered.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "main_window/list_place.h"

std::vector<std::wstring> RememberedOpened();
std::optional<ScreenBox> RememberedPlace(const char* window);

// Whether the change was written; a failed write loses only what would be
// remembered, and is not worth a word to the user.
bool RememberOpened(const std::vector<std::wstring>& paths);
bool RememberPlace(const char* window, const ScreenBox& frame);

// Every monitor's work area, the one nearest `window` first.
std::vector<ScreenBox> WorkAreas(HWND window);

ScreenBox FrameOf(HWND window);
