#pragma once

// The pointing hand shown over the home-page link: 32 x 32, monochrome, its
// hot spot (6, 0) the tip of the index finger. Drawn once here for every
// window system: the Qt cursor is made from it, and the Windows cursor
// resource (main_window_win32/resources/hand.cur, by scripts/render-cursor.py).

#include <array>
#include <string_view>

namespace hand_cursor {

inline constexpr int kSize = 32;
inline constexpr int kHotSpotX = 6;
inline constexpr int kHotSpotY = 0;

// '#' black, '.' white, anything else transparent. Rows left out are transparent.
inline constexpr std::array<std::string_view, 23> kShape = {
    "     ###",
    "    #...#",
    "    #...#",
    "    #...#",
    "    #...#",
    "    #...####",
    "    #...#...####",
    "    #...#...#...#",
    "    #...#...#...####",
    "    #...#...#...#...#",
    " ## #...#...#...#...#",
    "#..##...#...#...#...#",
    "#...#...............#",
    "#...................#",
    " #..................#",
    " #..................#",
    "  #.................#",
    "  #................#",
    "   #...............#",
    "   #..............#",
    "    #.............#",
    "    #.............#",
    "    ###############",
};

}  // namespace hand_cursor
