/*
 * Passes an address on to the desktop's default web browser.
 */
#include "main_window_qt/default_browser.h"

#include <QDesktopServices>

void OpenInDefaultBrowser(const QUrl& address) {
    QDesktopServices::openUrl(address);
}
