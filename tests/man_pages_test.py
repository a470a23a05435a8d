#!/usr/bin/python3
"""The manual pages render without a warning, in both languages: each is
rendered by man(1) under ja_JP.UTF-8 and C.UTF-8, at 60 and 80 columns,
and by groff -ww, and any message on standard error is a failure, as is a
hyphen that breaks a word of a Japanese page (they used to print "cannot
adjust line" and "can't break line", and cut Sym-bol and YYYYM-MDD).

usage: man_pages_test.py MAN_FOLDER"""

import glob
import os
import subprocess
import sys

folder = sys.argv[1]
pages = sorted(glob.glob(os.path.join(folder, "*.1")) + glob.glob(os.path.join(folder, "*", "*.1")))
failures = []
if len(pages) < 4:
    failures.append(f"only {len(pages)} pages in {folder}")
for page in pages:
    for locale in ("ja_JP.UTF-8", "C.UTF-8"):
        for width in ("60", "80"):
            environment = dict(os.environ, LANG=locale, LC_ALL=locale, MANWIDTH=width)
            result = subprocess.run(["man", "--warnings", "-l", page], env=environment, capture_output=True, text=True)
            if result.returncode != 0 or result.stderr or not result.stdout.strip():
                failures.append(f"man {page} under {locale} at {width} columns: {result.stderr.strip()!r}")
            japanese = os.path.basename(os.path.dirname(page)) == "ja"
            cut = [line for line in result.stdout.splitlines() if japanese and line.rstrip().endswith("\u2010")]
            if cut:
                failures.append(f"man {page} under {locale} at {width} columns hyphenates: {cut[0].strip()!r}")
    with open(page, "rb") as source:
        text = subprocess.run(["preconv", "-e", "UTF-8"], stdin=source, capture_output=True).stdout
    result = subprocess.run(["groff", "-ww", "-man", "-Tutf8", "-z"], input=text, capture_output=True)
    if result.returncode != 0 or result.stderr:
        failures.append(f"groff -ww {page}: {result.stderr.decode().strip()!r}")
for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print(f"manual pages: {len(pages)} render without a warning in both locales")
