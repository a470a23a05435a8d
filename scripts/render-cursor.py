#!/usr/bin/python3
"""Writes main_window_win32/resources/hand.cur, the Windows cursor resource, from the hand
drawn in main_window/hand_cursor_shape.h: 32 x 32, monochrome, hot spot (6, 0).
Not part of the build: the .cur is committed."""

import pathlib
import re
import struct

root = pathlib.Path(__file__).resolve().parent.parent
header = (root / "main_window/hand_cursor_shape.h").read_text()
rows = re.findall(r'^\s*"([^"]*)",?$', header.split("kShape")[1].split("};")[0], re.M)
hot_x = int(re.search(r"kHotSpotX = (\d+)", header).group(1))
hot_y = int(re.search(r"kHotSpotY = (\d+)", header).group(1))
SIZE = 32


def plane(is_set):
    """Rows bottom-up, 32 bits each, most significant bit leftmost."""
    out = b""
    for y in reversed(range(SIZE)):
        row = rows[y] if y < len(rows) else ""
        bits = 0
        for x in range(SIZE):
            if is_set(row[x] if x < len(row) else " "):
                bits |= 1 << (31 - x)
        out += struct.pack(">I", bits)
    return out


xor = plane(lambda c: c == ".")              # white where the hand is light
and_ = plane(lambda c: c not in "#.")        # transparent outside the hand
info = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 1, 0, len(xor) + len(and_), 0, 0, 2, 0)
palette = struct.pack("<II", 0x000000, 0xFFFFFF)
image = info + palette + xor + and_
cursor = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, hot_x, hot_y, len(image), 22)
(root / "main_window_win32/resources/hand.cur").write_bytes(cursor + image)
print("wrote main_window_win32/resources/hand.cur")
