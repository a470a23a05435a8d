#pragma once

// Texts pasted or dropped into an entry are cut to kEntryMostCharacters
// before QLineEdit takes them: keyboard paste, the context menu's Paste,
// X11's middle-click paste and a dropped text. QLineEdit's own maxLength
// cuts only after handling the whole text, which took almost a minute for
// ten megabytes, and without a limit the window then spent seconds on every
// change of focus.

class QLineEdit;

void LimitPastes(QLineEdit* entry);
