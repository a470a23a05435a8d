/*
 * Brings a remembered window frame back into view. It finds the work area that shares the largest
 * area with the frame, then shifts the frame inside that area, cutting it down on any axis where
 * it is larger. KeptAt first places a frame of the current size at the remembered corner and then
 * treats it the same way.
 */
#include "main_window/remembered.h"

#include <algorithm>
#include <cstdint>

namespace {

std::int64_t SharedArea(const ScreenBox& a, const ScreenBox& b) {
    // Subtracted in 64 bits so that coordinates far apart cannot overflow int; a width or height
    // of zero or below means the boxes do not overlap, and the area is 0.
    const std::int64_t width = std::int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
    const std::int64_t height = std::int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// `start` and `length` moved within [low, high), cut to it where longer.
std::pair<int, int> Within(int start, int length, int low, int high) {
    // For example, start 1900 and length 400 within [0, 1920) keeps the length and clamps the
    // start to 1520, so the span ends at the edge; a length of 2500 is cut to 1920 with start 0.
    length = std::min(length, high - low);
    return {std::clamp(start, low, high - length), length};
}

}  // namespace

std::optional<ScreenBox> KeptOnScreen(const ScreenBox& frame, std::span<const ScreenBox> work_areas) {
    if (frame.width() <= 0 || frame.height() <= 0 || work_areas.empty()) return std::nullopt;
    const ScreenBox* home = &work_areas.front();
    // Only a strictly larger overlap replaces home, so with no overlap at all the first area is
    // kept, and on a tie the earlier area wins.
    std::int64_t most = 0;
    for (const ScreenBox& area : work_areas) {
        if (const std::int64_t shared = SharedArea(frame, area); shared > most) {
            most = shared;
            home = &area;
        }
    }
    // Checked before Within, since an empty or inverted area would give a negative length and a
    // clamp range whose high lies below its low.
    if (home->width() <= 0 || home->height() <= 0) return std::nullopt;
    const auto [left, width] = Within(frame.left, frame.width(), home->left, home->right);
    const auto [top, height] = Within(frame.top, frame.height(), home->top, home->bottom);
    return ScreenBox{left, top, left + width, top + height};
}

std::optional<ScreenBox> KeptAt(const ScreenBox& now, const ScreenBox& remembered, std::span<const ScreenBox> work_areas) {
    const ScreenBox moved{remembered.left, remembered.top, remembered.left + now.width(), remembered.top + now.height()};
    return KeptOnScreen(moved, work_areas);
}
