/*
 * Builds the pointing-hand cursor from the text rows of hand_cursor::kShape in two passes: '#'
 * cells set the black plane, '#' and '.' cells set the opaque mask, and QCursor joins them at the
 * shape's hot spot.
 */
#include "main_window_qt/hand_cursor.h"

#include "main_window/hand_cursor_shape.h"

#include <QBitmap>
#include <QImage>
#include <array>
#include <string_view>

namespace {

constexpr int kSize = hand_cursor::kSize;
constexpr auto& kHand = hand_cursor::kShape;

QBitmap Plane(bool (*isSet)(char)) {
    QImage image(kSize, kSize, QImage::Format_MonoLSB);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Index 0 is white in the colour table, so every cell starts unset; cells past a short row or
    // past the last row stay that way.
    image.fill(0);
    for (int y = 0; y < static_cast<int>(kHand.size()); ++y) {
        const std::string_view row = kHand[static_cast<std::size_t>(y)];
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            if (isSet(row[static_cast<std::size_t>(x)])) image.setPixel(x, y, 1);
        }
    }
    return QBitmap::fromImage(image);
}

}  // namespace

QCursor PointingHandCursor() {
    const QBitmap black = Plane([](char c) { return c == '#'; });
    // Where the mask is set and the black plane is not, QCursor draws white, so '.' is a white
    // outline and any other character is see-through.
    const QBitmap opaque = Plane([](char c) { return c == '#' || c == '.'; });
    return QCursor(black, opaque, hand_cursor::kHotSpotX, hand_cursor::kHotSpotY);
}
