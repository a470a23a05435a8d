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
// Both, for a control that has neither of its own (a picture).
void GiveAccessibleNameAndDescription(HWND control, const std::wstring& name, std::function<std::wstring()> description);
