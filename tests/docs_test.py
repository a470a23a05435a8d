"""The front page and docs/: every relative link and picture leads to a file,
and every document is there in both languages, each linking the other."""
import pathlib
import re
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
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
