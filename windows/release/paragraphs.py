#!/usr/bin/python3
"""Writes plain texts one after another with each paragraph on one line,
paragraphs apart by a blank line and lines ending in CRLF: the installer's
licence page wraps lines to its own width, and a text wrapped by hand read
in ragged lines.

usage: paragraphs.py INPUT... OUTPUT"""

import sys


def main(sources, target):
    paragraphs = []
    for source in sources:
        with open(source, encoding="utf-8") as text:
            paragraphs += [" ".join(line.strip() for line in block.splitlines()) for block in text.read().split("\n\n")]
    with open(target, "w", encoding="utf-8", newline="\r\n") as out:
        out.write("\n\n".join(paragraph for paragraph in paragraphs if paragraph) + "\n")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1:-1], sys.argv[-1])
