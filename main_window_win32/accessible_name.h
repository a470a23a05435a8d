#pragma once

// A control's name or description for assistive technology, through MSAA:
// the control answers WM_GETOBJECT with the system's own accessible object
// for it, wrapped so that its name or description is the given one. An
// entry's name would otherwise come from a label beside it, which a table
// of entries lacks; the verdict's description is what its tool tip says.

#include <windows.h>

#include <functional>
#include <string>

void GiveAccessibleName(HWND control, const std::wstring& name);

// `description` is asked each time a screen reader asks.
void GiveAccessibleDescription(HWND control, std::function<std::wstring()> description);
// A window that draws a picture: a graphic to a screen reader, with both.
void GiveAccessiblePicture(HWND control, const std::wstring& name, std::function<std::wstring()> description);
