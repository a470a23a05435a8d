#include "main_window/list_place.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "reports/stock_list.h"

namespace {

int Scaled(int pixels, int dpi) { return pixels * dpi / 96; }

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

ListSize WantedListSize(int dpi) {
    int width = 48;  // the frame and a scroll bar
    for (const backtest::ListColumnEntry& column : backtest::kListColumns) width += column.least_width;
    return {Scaled(width, dpi), Scaled(640, dpi)};
}

ListSize LeastListSize(int dpi) { return {Scaled(600, dpi), Scaled(200, dpi)}; }

ScreenBox PlaceList(const ScreenBox& main, const ScreenBox& work, ListSize wanted, ListSize least, int gap) {
    // The room on each side, and where the list starts in it.
    const std::array<ScreenBox, 4> rooms = {{
        {main.right + gap, work.top, work.right, work.bottom},   // right
        {work.left, main.bottom + gap, work.right, work.bottom},  // under
        {work.left, work.top, main.left - gap, work.bottom},     // left
        {work.left, work.top, work.right, main.top - gap},       // above
    }};
    // Every column in view comes first, then the most rows.
    const ScreenBox* best = nullptr;
    std::pair<bool, std::int64_t> best_score{false, -1};
    for (const ScreenBox& room : rooms) {
        const int width = std::min(wanted.width, room.width()), height = std::min(wanted.height, room.height());
        if (width < least.width || height < least.height) continue;
        const std::pair<bool, std::int64_t> score{width == wanted.width, static_cast<std::int64_t>(width) * height};
        if (score > best_score) {
            best = &room;
            best_score = score;
        }
    }
    if (best == nullptr) {
        const int width = std::min(wanted.width, work.width()), height = std::min(wanted.height, work.height());
        // The far corner: right if the main window is on the left half, under if on the top half.
        const bool right = main.left + main.right < work.left + work.right;
        const bool under = main.top + main.bottom < work.top + work.bottom;
        const int left = right ? work.right - width : work.left, top = under ? work.bottom - height : work.top;
        return {left, top, left + width, top + height};
    }
    const int width = std::min(wanted.width, best->width()), height = std::min(wanted.height, best->height());
    // Level with the main window where the room allows, else as near as it does.
    const int left = Clamp(best == &rooms[2] ? best->right - width : (best == &rooms[0] ? best->left : main.left),
                           best->left, best->right - width);
    const int top = Clamp(best == &rooms[3] ? best->bottom - height : (best == &rooms[1] ? best->top : main.top),
                          best->top, best->bottom - height);
    return {left, top, left + width, top + height};
}
