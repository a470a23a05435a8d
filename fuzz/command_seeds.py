#!/usr/bin/python3
"""Seeds for command_fuzz that reach the reader's bounds: a line over 1 MiB,
a header after 100 lines, files of many 64 KiB chunks, Shift_JIS and UTF-16,
files newest first, a stock named by its title line, and a market joined by
code across files. Each begins with the byte that
chooses the options (command_fuzz.cpp's ChoiceOf).

usage: command_seeds.py FOLDER"""
import os
import sys

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
BREAK = b"\n--8<--\n"


def rows(count, code=None, first=0):
    out = []
    for i in range(first, first + count):
        date = f"{2000 + i // 336}-{i // 28 % 12 + 1:02d}-{i % 28 + 1:02d}"
        cells = [date] + ([str(code)] if code is not None else []) + [str(100 + i * 7 % 13), str(1000 + i)]
        out.append(",".join(cells) + "\n")
    return "".join(out).encode()


def choice(json=False, chart=False, twice=False, option=False, files=1):
    return bytes([json | chart << 1 | twice << 2 | option << 3 | (files - 1) << 4])


seeds = {
    # Over 64 KiB: read in several chunks, and drawn day by day.
    "chunks": choice(chart=True) + b"Date,Close,Volume\n" + rows(4000),
    # A line of more than 1 MiB after the header.
    "long_line": choice() + b"Date,Close,Volume\n" + rows(5) + b"2010-01-01,1," + b"9" * (1 << 20) + b"\n",
    # The header after 100 title lines, and after 99.
    "late_header": choice(json=True) + b"title\n" * 100 + b"Date,Close,Volume\n" + rows(6),
    "last_header": choice() + b"title\n" * 99 + b"Date,Close,Volume\n" + rows(6),
    # Shift_JIS, with Japanese column names, and UTF-16 with its mark.
    "shift_jis": choice() + "日付,終値,出来高\n".encode("cp932") + rows(6),
    "utf16": choice() + ("日付,終値,出来高\n" + rows(6).decode()).encode("utf-16"),
    # A market one file a day, joined by code, one file named twice.
    "market": choice(json=True, chart=True, twice=True, files=3) + BREAK.join(
        b"Date,Code,Close,Volume\n" + b"".join(rows(3, code, first=day * 3) for code in (1301, 7203))
        for day in range(3)),
    # Newest first: read again from the file's end, as the memory reading
    # forwards must agree with; with a footer, and a market of two codes.
    "newest_first": choice(files=2) + b"Date,Close,Volume\n" + b"".join(reversed(rows(40).splitlines(True)))
    + "※ 注記\n".encode() + BREAK + b"Date,Code,Close,Volume\n"
    + b"".join(reversed((rows(20, 1301) + rows(20, 7203)).splitlines(True))),
    # A stock named by its title line: its lone report is bare, as the
    # reading from memory must say too.
    "titled": choice() + "\"7203 トヨタ\"\n".encode() + b"Date,Close,Volume\n" + rows(6),
    # An option made of the file's first line.
    "option": choice(option=True, files=2) + b"json\n" + rows(5) + BREAK + b"Date,Close,Volume\n" + rows(5),
}
for name, data in seeds.items():
    with open(os.path.join(folder, name), "wb") as file:
        file.write(data)
open(os.path.join(folder, "made"), "w").close()
