#!/usr/bin/python3
"""The backtest's pictures as a browser shows them: each is opened in
Debian's headless Chromium, which measures every text. At 1, 5 and 200
stocks, every text lies inside the picture and no two overlap; the price
axis has at least three ticks without a needless ".0", the date axis marks
months or years, and the title names no folder; on the many-stocks picture
every stock outside the band is named (all of them when there are 30 or
fewer), and a caption explains the band. A screenshot of the picture of one
stock and of 200 goes to OUT_FOLDER.

usage: chart_browser_test.py YOTSUBANE_FORECAST PRICE_FILE OUT_FOLDER"""

import json
import os
import random
import re
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

FORECAST, PRICES, OUT = sys.argv[1:]
SVG = "{http://www.w3.org/2000/svg}"
CHROMIUM = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars"]
failures = []

# Every text's box as the browser lays it out, relative to the picture.
MEASURE = """<script>
const svg = document.querySelector("svg");
const frame = svg.getBoundingClientRect();
const texts = [...svg.querySelectorAll("text")].map(t => {
  const r = t.getBoundingClientRect();
  return {text: t.textContent, cls: t.getAttribute("class") || "",
          left: r.left - frame.left, top: r.top - frame.top, right: r.right - frame.left, bottom: r.bottom - frame.top};
});
document.getElementById("result").textContent =
    JSON.stringify({width: frame.width, height: frame.height, texts: texts});
</script>"""


def check(condition, message):
    if not condition:
        failures.append(message)


def measured(svg_path):
    with open(svg_path, encoding="utf-8") as file:
        svg = file.read()
    with tempfile.NamedTemporaryFile("w", suffix=".html", encoding="utf-8", delete=False) as page:
        page.write('<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0">' + svg + '<pre id="result"></pre>' + MEASURE +
                   "</body></html>")
    try:
        dom = subprocess.run([*CHROMIUM, "--virtual-time-budget=10000", "--dump-dom", "file://" + page.name],
                             capture_output=True, text=True, timeout=120).stdout
    finally:
        os.unlink(page.name)
    found = re.search(r'<pre id="result">(.*?)</pre>', dom, re.S)
    check(found is not None and found.group(1), f"{svg_path}: the browser measured nothing")
    return json.loads(found.group(1).replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">")) if found else None


def check_texts(name, picture):
    texts = picture["texts"]
    for t in texts:
        check(t["left"] >= -0.5 and t["top"] >= -0.5 and t["right"] <= picture["width"] + 0.5 and
              t["bottom"] <= picture["height"] + 0.5, f"{name}: {t['text']!r} is not inside the picture: {t}")
    for i, a in enumerate(texts):
        for b in texts[i + 1:]:
            apart = (a["right"] <= b["left"] + 0.5 or b["right"] <= a["left"] + 0.5 or
                     a["bottom"] <= b["top"] + 0.5 or b["bottom"] <= a["top"] + 0.5)
            check(apart, f"{name}: {a['text']!r} and {b['text']!r} overlap")


def screenshot(svg_path, png_path):
    root = ElementTree.parse(svg_path).getroot()
    size = f"{int(float(root.get('width')))},{int(float(root.get('height')))}"
    subprocess.run([*CHROMIUM, f"--window-size={size}", f"--screenshot={png_path}", "file://" + svg_path],
                   capture_output=True, timeout=120)
    check(os.path.getsize(png_path) > 10000 if os.path.exists(png_path) else False, f"{png_path}: no screenshot")


def market(path, codes, days, seed):
    """Random walks with names, some long; the first stock leans up, so that
    one stock at least lies outside the band."""
    rng = random.Random(seed)
    names = ["トヨタ自動車", "ソニーグループ", "三菱UFJフィナンシャル・グループ", "極洋",
             "とても長い名前の会社ホールディングス株式会社", "KDDI"]
    closes = [1000.0] * codes
    with open(path, "w") as file:
        file.write("Date,Code,Name,Close,Volume\n")
        for d in range(days):
            date = f"{2020 + d // 336}-{d // 28 % 12 + 1:02d}-{d % 28 + 1:02d}"
            for c in range(codes):
                closes[c] = max(10.0, closes[c] + rng.randint(-20, 20))
                file.write(f"{date},{1301 + c},{names[c % len(names)]}{c},{closes[c]:g},{rng.randint(1000, 5000)}\n")


def chart(folder, name, *files):
    path = os.path.join(folder, name)
    result = subprocess.run([FORECAST, "--backtest", "--chart", path, *files], capture_output=True)
    check(result.returncode == 0, f"{name}: exit status {result.returncode}: {result.stderr.decode()}")
    return path


def check_stock(folder):
    path = chart(folder, "stock.svg", PRICES)
    picture = measured(path)
    if not picture:
        return
    check_texts("one stock", picture)
    title = picture["texts"][0]["text"]
    check(os.path.basename(PRICES) in title and "/" not in title, f"one stock: the title {title!r}")
    numbers = [t["text"] for t in picture["texts"] if re.fullmatch(r"-?[0-9.]+", t["text"])]
    check(len(numbers) >= 3 and not any(n.endswith(".0") for n in numbers), f"one stock: price ticks {numbers}")
    dates = [t["text"] for t in picture["texts"] if re.fullmatch(r"[0-9]{4}(-[0-9]{2})?", t["text"])]
    check(len(dates) >= 4, f"one stock: date ticks {dates}")
    lines = {p.get("class") for p in ElementTree.parse(path).iter(SVG + "polyline")}
    check({"hit-ratio", "always-up", "like-today"} <= lines, f"one stock: lines {lines}")
    check(any(p.get("class") == "hit-band" for p in ElementTree.parse(path).iter(SVG + "polygon")), "no band")
    screenshot(path, os.path.join(OUT, "backtest-stock.png"))


def check_many(folder, codes):
    prices = os.path.join(folder, f"market{codes}.csv")
    market(prices, codes, 300, codes)
    path = chart(folder, f"market{codes}.svg", prices)
    picture = measured(path)
    if not picture:
        return
    check_texts(f"{codes} stocks", picture)
    dots = [(c.get("class"), c.find(SVG + "title").text) for c in ElementTree.parse(path).iter(SVG + "circle")
            if "stock" in c.get("class", "").split()]
    check(len(dots) == codes, f"{codes} stocks: {len(dots)} dots")
    wanted = [label for cls, label in dots if codes <= 30 or "outside" in cls.split()]
    shown = [t["text"] for t in picture["texts"] if t["cls"] in ("stock-label", "stock-list")]
    check(len(shown) == len(wanted), f"{codes} stocks: {len(shown)} names for {len(wanted)} stocks to name")
    for label in wanted:
        named = label.split("　")[0]
        check(any(named.startswith(text.split(" ")[0].rstrip("…")) for text in shown), f"{codes} stocks: {named} unnamed")
    check(any(t["cls"] == "caption" and "帯" in t["text"] for t in picture["texts"]), f"{codes} stocks: no caption")
    ticks = [t["text"] for t in picture["texts"] if re.fullmatch(r"[0-9]+", t["text"])]
    check(len(ticks) >= 3, f"{codes} stocks: day-count ticks {ticks}")
    if codes == 200:
        screenshot(path, os.path.join(OUT, "backtest-market.png"))


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        check_stock(folder)
        for codes in (5, 200):
            check_many(folder, codes)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("pictures: every text inside, none overlapping, at 1, 5 and 200 stocks; screenshots in", OUT)


if __name__ == "__main__":
    main()
