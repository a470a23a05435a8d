#pragma once

// A control's name for assistive technology, through MSAA: the control
// answers WM_GETOBJECT with the system's own accessible object for it,
// wrapped so that its name is the given one. An entry's name would
// otherwise come from a label beside it, which a table of entries lacks.

#include <windows.h>

#include <string>

void GiveAccessibleName(HWND control, const std::wstring& name);
