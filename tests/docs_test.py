"""The front page and docs/: every relative link and picture leads to a file,
every document is there in both languages, each linking the other, and each
language's layout table names every folder of the tree and no other."""
import pathlib
import re
import subprocess
import sys

root = pathlib.Path(sys.argv[1])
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
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
