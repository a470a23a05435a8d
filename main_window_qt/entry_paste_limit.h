#pragma once

// An entry holds kEntryMostCharacters at the most, and a text pasted or
// dropped into it is cut to the room left before QLineEdit takes it:
// keyboard paste, the context menu's Paste, X11's middle-click paste and a
// dropped text. QLineEdit's own maxLength cuts only after handling the
// whole text, which took almost a minute for ten megabytes.

class QLineEdit;

void LimitPastes(QLineEdit* entry);
