#!/usr/bin/env bash
# Renders the PNG icons from main_window/icons/yotsubane.svg. Not part of the
# build: the PNGs are committed. Needs Debian's librsvg2-bin and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/../main_window/icons"
for size in 64 128; do
    rsvg-convert -w "$size" -h "$size" yotsubane.svg -o "yotsubane-$size.png"
done
# The window icon as drawn: 32 x 32 in at most 256 colours.
rsvg-convert -w 32 -h 32 yotsubane.svg | convert png:- -colors 256 PNG8:yotsubane-32.png

# The Windows icon: the 32 x 32 picture at 256 colours as drawn (kept from the
# icon as it is), with 16, 48 and 256 pixels beside it, stored as PNG, as
# Windows Vista and later read them.
for size in 16 48 256; do rsvg-convert -w "$size" -h "$size" yotsubane.svg -o "/tmp/yotsubane-$size.png"; done
python3 - <<'PY'
import struct
ico = "../../main_window_win32/resources/yotsubane.ico"
old = open(ico, "rb").read()
drawn = None
for i in range(struct.unpack_from("<H", old, 4)[0]):
    w, h, count, _, planes, bpp, size, offset = struct.unpack_from("<BBBBHHII", old, 6 + 16 * i)
    if w == 32 and bpp == 8:
        drawn = (32, count, bpp, old[offset:offset + size])
pictures = [(16, 0, 32, open("/tmp/yotsubane-16.png", "rb").read()), drawn,
            (48, 0, 32, open("/tmp/yotsubane-48.png", "rb").read()),
            (256, 0, 32, open("/tmp/yotsubane-256.png", "rb").read())]
offset = 6 + 16 * len(pictures)
out = struct.pack("<HHH", 0, 1, len(pictures))
for size, count, bpp, data in pictures:
    out += struct.pack("<BBBBHHII", size % 256, size % 256, count, 0, 1, bpp, len(data), offset)
    offset += len(data)
open(ico, "wb").write(out + b"".join(p[3] for p in pictures))
PY
