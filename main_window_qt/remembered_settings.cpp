/*
 * Keeps the opened paths and window frames in QSettings under yotsubane, each call opening a fresh
 * store. Writes sync at once and report whether the store took them; reads check what was stored
 * and give nothing back when it is malformed. Qt rectangles become ScreenBox values with exclusive
 * right and bottom edges.
 */
#include "main_window_qt/remembered_settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "main_window/remembered.h"

namespace {

QSettings Store() { return QSettings(QStringLiteral("yotsubane"), QStringLiteral("yotsubane")); }

bool Written(QSettings& settings) {
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace

QStringList RememberedOpened() { return Store().value(kOpenedName).toStringList(); }

std::optional<ScreenBox> RememberedPlace(const char* window) {
    const QVariantList sides = Store().value(window).toList();
    // A place is four ints (left, top, right, bottom); any other count, or an entry that is not a
    // number, means no place remembered.
    if (sides.size() != 4) return std::nullopt;
    int values[4]{};
    for (int i = 0; i < 4; ++i) {
        bool number = false;
        values[i] = sides[i].toInt(&number);
        if (!number) return std::nullopt;
    }
    return ScreenBox{values[0], values[1], values[2], values[3]};
}

bool RememberOpened(const QStringList& paths) {
    QSettings settings = Store();
    settings.setValue(kOpenedName, paths);
    return Written(settings);
}

bool RememberPlace(const char* window, const ScreenBox& frame) {
    QSettings settings = Store();
    settings.setValue(window, QVariantList{frame.left, frame.top, frame.right, frame.bottom});
    return Written(settings);
}

std::vector<ScreenBox> WorkAreas(const QWidget* window) {
    std::vector<ScreenBox> areas;
    const auto add = [&areas](const QScreen* screen) {
        const QRect room = screen->availableGeometry();
        // QRect's right() and bottom() are its last pixel inside, so adding 1 gives an edge just
        // past it: a 1920-wide screen at x 0 has right 1920.
        areas.push_back({room.left(), room.top(), room.right() + 1, room.bottom() + 1});
    };
    if (window != nullptr && window->screen() != nullptr) add(window->screen());
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The window's own screen is already first, so it is skipped here; with no window, or a
        // window on no screen, every screen is added in Qt's order.
        if (window == nullptr || screen != window->screen()) add(screen);
    }
    return areas;
}

ScreenBox FrameOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    return {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
}
