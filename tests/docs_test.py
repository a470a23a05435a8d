"""The front page and docs/: every relative link and picture leads to a file,
every document is there in both languages, each linking the other, and each
language's layout table names every folder of the tree and no other, and
no line runs past 1,000 characters (a sentence a line, so that a change is
a line of its diff). Every example of the command line prints what the
page shows ("…" stands for lines left out). What
they say of the reader follows the reader's own lists: every column name and
text encoding is in the docs and the manual pages, and every encoding in
--help in both languages. A file name with a version names the build's.

usage: docs_test.py ROOT READER_NAMES YOTSUBANE_FORECAST VERSION"""
import os
import pathlib
import re
import shlex
import subprocess
import sys

root = pathlib.Path(sys.argv[1])
reader_names, forecast, version = sys.argv[2], sys.argv[3], sys.argv[4]
pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
faults = []
for page in pages:
    text = page.read_text(encoding="utf-8")
    for target in re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        if not (page.parent / target).exists():
            faults.append(f"{page.relative_to(root)}: {target} is not there")
    if page.parent.name == "docs":
        other = page.name.replace(".ja.md", ".md") if page.name.endswith(".ja.md") else page.name[:-3] + ".ja.md"
        if f"]({other})" not in text:
            faults.append(f"{page.relative_to(root)}: no link to {other}")
# The folders the repository holds; build trees and a developer's own do not count.
listed = subprocess.run(["git", "-C", str(root), "ls-files"], capture_output=True, text=True)
folders = {path.split("/", 1)[0] for path in listed.stdout.splitlines() if "/" in path and not path.startswith(".")}
readme = (root / "README.md").read_text(encoding="utf-8")
for heading in ("### ソースの構成", "### Layout"):
    table = readme.split(heading, 1)[1].split("\n### ", 1)[0]
    named = set(re.findall(r"`([^`/]+)/`", "\n".join(l.split("|")[1] for l in table.splitlines() if l.startswith("| `"))))
    for folder in sorted(folders - named):
        faults.append(f"README.md {heading}: no row for {folder}/")
    for folder in sorted(named - folders):
        faults.append(f"README.md {heading}: {folder}/ is not in the tree")

known = {}
for line in subprocess.run([reader_names], capture_output=True, text=True, check=True).stdout.splitlines():
    key, *names = line.split("\t")
    known[key] = names
about_files = ["docs/command-line.md", "docs/command-line.ja.md", "packaging/man/yotsubane-forecast.1.in",
               "packaging/man/ja/yotsubane-forecast.1.in"]
for about in about_files:
    # groff writes a hyphen as \-.
    text = (root / about).read_text(encoding="utf-8").replace("\\-", "-")
    for key, names in known.items():
        for name in names:
            if name not in text:
                faults.append(f"{about}: the {key} {name} is not named")
for lang in ("C.UTF-8", "ja_JP.UTF-8"):
    environment = dict(os.environ, LC_ALL=lang, LANG=lang)
    usage = subprocess.run([forecast, "--help"], capture_output=True, text=True, env=environment).stdout
    for encoding in known["encoding"]:
        if encoding not in usage:
            faults.append(f"--help in {lang}: the encoding {encoding} is not named")

for page in pages:
    for named in sorted(set(re.findall(r"yotsubane-(\d+\.\d+\.\d+)-(?:setup\.exe|win64\.zip)", page.read_text(encoding="utf-8")))):
        if named != version:
            faults.append(f"{page.relative_to(root)}: names version {named}, not {version}")

for page in pages:
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        if len(line) > 1000:
            faults.append(f"{page.relative_to(root)}:{number}: a line of {len(line)} characters")


def shows(expected, printed):
    """Whether `printed` is the lines `expected`, "…" standing for any lines."""
    pattern = "".join("(?:.*\n)*?" if line == "…" else re.escape(line) + "\n" for line in expected)
    return re.fullmatch(pattern, printed) is not None


examples = 0
for page in pages:
    blocks = re.findall(r"^```\n(.*?)^```$", page.read_text(encoding="utf-8"), re.MULTILINE | re.DOTALL)
    for block in blocks:
        command, *expected = block.splitlines()
        if not re.match(r"\$ (\./build/app/)?yotsubane-forecast ", command):
            continue
        examples += 1
        args = shlex.split(command[2:])[1:]
        printed = subprocess.run([forecast, *args], capture_output=True, text=True).stdout
        if not shows(expected, printed):
            faults.append(f"{page.relative_to(root)}: `{command[2:]}` prints\n{printed}")
if examples == 0:
    faults.append("no example of the command line was found")

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
