#pragma once

#include <QLocale>

// Installs Qt's own translations of its standard texts (the entries' context
// menu, for one) for `locale`, where Qt has them; English stays otherwise.
// Call once the QApplication exists.
void InstallQtTranslations(const QLocale& locale = QLocale());
