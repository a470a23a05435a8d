/*
 * Loads Qt's qtbase translation for a locale from Qt's installed translations folder and installs
 * it on the application.
 */
#include "main_window_qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void InstallQtTranslations(const QLocale& locale) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        // With no file found, the translator, which the application would otherwise own, is freed.
        delete translator;
    }
}
