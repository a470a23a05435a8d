"""The product's folders stay the list of its jobs: no folder of the
programs' C++ (tests, benchmarks, fuzzers and packaging aside) holds more
than a quarter of their lines, and includes run one way between folders,
never from a folder back to one that includes it, directly or through
others.

usage: layout_test.py ROOT"""
import pathlib
import re
import subprocess
import sys

root = pathlib.Path(sys.argv[1])
not_product = {"tests", "bench", "fuzz", "packaging", "windows", "scripts", "docs", "cmake"}
listed = subprocess.run(["git", "-C", str(root), "ls-files", "*.cpp", "*.h"], capture_output=True, text=True,
                        check=True).stdout.split()
lines, includes = {}, {}
for path in listed:
    folder = path.split("/", 1)[0]
    if "/" not in path or folder in not_product:
        continue
    text = (root / path).read_text(encoding="utf-8")
    lines[folder] = lines.get(folder, 0) + text.count("\n")
    for included in re.findall(r'^#include "([^"/]+)/', text, re.MULTILINE):
        if included != folder:
            includes.setdefault(folder, set()).add(included)

faults = []
total = sum(lines.values())
for folder, count in sorted(lines.items()):
    if 4 * count > total:
        faults.append(f"{folder}/ holds {count} of the {total} lines, over a quarter")


def cycle_from(start):
    """A path of includes from `start` back to itself, or None."""
    stack = [(start, [start])]
    seen = set()
    while stack:
        folder, path = stack.pop()
        for included in sorted(includes.get(folder, ())):
            if included == start:
                return path + [start]
            if included not in seen:
                seen.add(included)
                stack.append((included, path + [included]))
    return None


for folder in sorted(includes):
    if cycle := cycle_from(folder):
        faults.append("includes run in a circle: " + " -> ".join(cycle))
        break

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
