#!/usr/bin/python3
"""Checks yotsubane-forecast --backtest against a computation of its own:
on Microsoft's daily prices that Debian's r-cran-timeseries ships, and on
small files of its own making: several files, a file with a code column, a
file that fails among good ones, --json and the --chart pictures.

usage: backtest_check.py YOTSUBANE_FORECAST PRICE_FILE"""

import csv
import datetime
import decimal
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

VERDICTS = ["明日は下げる確率が高いでしょう", "明日は下げる可能性があります", "明日は大きな変化はないでしょう",
            "明日は上げる可能性があります", "明日は上がる確率が高いでしょう"]
SVG = "{http://www.w3.org/2000/svg}"


def score(c, v):
    """The five rules on closes and volumes of today, yesterday, the day before."""
    close_mean = ((0.0 + c[0]) + c[1]) + c[2]
    volume_mean = ((0.0 + v[0]) + v[1]) + v[2]
    close_mean, volume_mean = close_mean / 3, volume_mean / 3
    return (-(v[1] < v[0] and v[2] < v[1]) - (c[1] < c[0] and c[2] < c[1])
            + (c[1] < c[0] and c[0] < c[2]) + (volume_mean > v[0] and close_mean > c[0])
            + (c[1] > c[0] and c[1] > c[2]))


def figures(days):
    """Everything a report says of days [(date, close, volume)] in date order."""
    f = {"counts": [[0, 0, 0, 0] for _ in VERDICTS], "hits": 0, "called": 0, "up_calls": 0, "rose": 0,
         "moved": 0, "alike": 0, "moves": [[0.0, 0], [0.0, 0]], "first": days[0][0], "last": days[-1][0],
         "calls": []}
    for t in range(2, len(days) - 1):
        s = score([days[t - k][1] for k in range(3)], [days[t - k][2] for k in range(3)])
        before, now, after = days[t - 1][1], days[t][1], days[t + 1][1]
        row = f["counts"][s + 2]
        row[0] += 1
        row[1 if after > now else 2 if after < now else 3] += 1
        if now != 0:
            move = f["moves"][0 if s == 0 else 1]
            move[0] += abs(after - now) / abs(now)
            move[1] += 1
        if s != 0 and after != now:
            hit = (s < 0) == (after < now)
            f["called"] += 1
            f["hits"] += hit
            f["up_calls"] += s > 0
            f["rose"] += after > now
            f["calls"].append(hit)
            if now != before:
                f["moved"] += 1
                f["alike"] += (after > now) == (now > before)
    f["latest"] = VERDICTS[score([days[-1 - k][1] for k in range(3)], [days[-1 - k][2] for k in range(3)]) + 2]
    return f


def pooled(all_figures):
    p = {"counts": [[sum(f["counts"][i][j] for f in all_figures) for j in range(4)] for i in range(5)],
         "moves": [[sum(f["moves"][i][j] for f in all_figures) for j in range(2)] for i in range(2)],
         "first": min(f["first"] for f in all_figures), "last": max(f["last"] for f in all_figures)}
    for key in ("hits", "called", "up_calls", "rose", "moved", "alike"):
        p[key] = sum(f[key] for f in all_figures)
    return p


def chance(f):
    """P(X >= hits), X binomial over the called days at the blind forecaster's p."""
    n, h = f["called"], f["hits"]
    q, r = f["up_calls"] / n, f["rose"] / n
    p = decimal.Decimal(q * r + (1 - q) * (1 - r))
    with decimal.localcontext(decimal.Context(prec=60)):
        return float(sum(math.comb(n, k) * p ** k * (1 - p) ** (n - k) for k in range(h, n + 1)))


def at_most(f):
    """P(X <= hits), as chance() has P(X >= hits)."""
    n, h = f["called"], f["hits"]
    q, r = f["up_calls"] / n, f["rose"] / n
    p = decimal.Decimal(q * r + (1 - q) * (1 - r))
    with decimal.localcontext(decimal.Context(prec=60)):
        return float(sum(math.comb(n, k) * p ** k * (1 - p) ** (n - k) for k in range(0, h + 1)))


SENTENCES = {"too_few": "判定が30回に満たず、まだ何とも言えません",
             "better": "当てずっぽうの予想ではまず出ないほどよく当たり、常に上げとも前日と同じ向きとも比べて当たっています",
             "worse": "当てずっぽうの予想よりはっきり外れています",
             "like_chance": "当てずっぽうの予想と区別できません"}


def adjusted(chances):
    """The Benjamini-Hochberg adjusted figures, in the order given."""
    m = len(chances)
    order = sorted(range(m), key=lambda i: chances[i])
    out, least = [0.0] * m, 1.0
    for rank in range(m, 0, -1):
        i = order[rank - 1]
        least = min(least, chances[i] * m / rank)
        out[i] = max(least, chances[i])
    return out


def judged_together(each):
    """Each stock's (above, above adjusted, below, below adjusted) among those that called a day."""
    tried = [i for i, f in enumerate(each) if f["called"] > 0]
    above = adjusted([chance(each[i]) for i in tried])
    below = adjusted([at_most(each[i]) for i in tried])
    chances = [None] * len(each)
    for k, i in enumerate(tried):
        chances[i] = (chance(each[i]), above[k], at_most(each[i]), below[k])
    return chances


def conclusion(f, chances=None):
    """What a stock comes to, alone or with its chances among others."""
    if f["called"] < 30:
        return "too_few"
    above, below = (chances[1], chances[3]) if chances else (chance(f), at_most(f))
    beats_like_today = f["moved"] == 0 or f["hits"] / f["called"] > f["alike"] / f["moved"]
    if above < 0.05 and f["hits"] > f["rose"] and beats_like_today:
        return "better"
    return "worse" if below < 0.05 else "like_chance"


def pooled_text(p, each):
    """合計, its figures, the count of reports below 5 %, and what it comes to."""
    tried = [f for f in each if f["called"] > 0]
    below = sum(chance(f) < 0.05 for f in tried)
    out = "合計\n" + text(p, ending=False) + f"偶然5%未満\t{below}\t{len(tried)}\t{0.05 * len(tried):.1f}\n"
    out += "見立て\t" + SENTENCES[conclusion(p)]
    if len(tried) > 1:
        out += f"。{len(tried)}銘柄を試したので、偶然だけでも{0.05 * len(tried):.1f}銘柄ほどは偶然5%未満になります"
    return out + "\n"


def wilson(h, n):
    z, p = 1.96, h / n
    centre = (p + z * z / (2 * n)) / (1 + z * z / n)
    half = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n)
    return max(0, centre - half), min(1, centre + half)


def text(f, ending=True, chances=None):
    pct = lambda part, whole: f"{100 * part / whole:.1f}%" if whole else "-"
    lines = ["判定\t回数\t上昇\t下落\t変わらず"]
    lines += [VERDICTS[i] + "".join(f"\t{n}" for n in f["counts"][i]) for i in range(5)]
    low, high = wilson(f["hits"], f["called"])
    c = chance(f)
    lines += [f"期間\t{f['first']}\t{f['last']}",
              f"的中\t{f['hits']}\t{f['called']}\t{pct(f['hits'], f['called'])}",
              f"的中の幅\t{100 * low:.1f}%\t{100 * high:.1f}%",
              f"常に上げ\t{f['rose']}\t{f['called']}\t{pct(f['rose'], f['called'])}",
              f"前日と同じ向き\t{f['alike']}\t{f['moved']}\t{pct(f['alike'], f['moved'])}",
              "偶然\t" + ("0.1%未満" if c < 0.001 else f"{100 * c:.1f}%"),
              "値動き" + "".join(f"\t{100 * s / n:.2f}%" for s, n in f["moves"])]
    if "latest" in f:
        lines.append(f"最新の予想\t{f['last']}\t{f['latest']}")
    if ending:
        lines.append("見立て\t" + SENTENCES[conclusion(f, chances)])
    return "\n".join(lines) + "\n"


def msft_days(path):
    with open(path, newline="") as file:
        rows = list(csv.reader(file, delimiter=";"))
    return sorted((row[0], float(row[4]), float(row[5])) for row in rows[1:])


def walk(seed, count, drift=0):
    rng = random.Random(seed)
    close, days = 1000, []
    for i in range(count):
        close = max(10, close + rng.randint(-20 + drift, 20 + drift))
        days.append((f"{2000 + i // 336}-{i // 28 % 12 + 1:02d}-{i % 28 + 1:02d}", float(close),
                     float(rng.randint(1000, 5000))))
    return days


def write(path, days, code=None):
    with open(path, "w") as file:
        file.write("Date,Close,Volume\n")
        file.writelines(f"{d},{c:g},{v:g}\n" for d, c, v in days)


def run(program, *args, stdin=None):
    return subprocess.run([program, *args], input=stdin, capture_output=True)


def check(condition, message):
    if not condition:
        sys.exit(f"FAIL: {message}")


def check_single(program, path):
    want = text(figures(msft_days(path)))
    by_name = run(program, "--backtest", path)
    check(by_name.returncode == 0 and by_name.stderr == b"", by_name)
    check(by_name.stdout.decode() == want, (by_name.stdout.decode(), want))
    with open(path, "rb") as file:
        by_stdin = run(program, "--backtest", "-", stdin=file.read())
    check(by_stdin.stdout == by_name.stdout, by_stdin)
    for args, stdin, where in [(["/nonexistent/prices.csv"], None, "/nonexistent/prices.csv: cannot be read"),
                               (["-"], b"Date,Close\n2024-01-04,1\n", "standard input:1: the header names a close column but no volume"),
                               (["-"], b"Date,Close,Volume\n2024-01-04,1,1\n2024-01-04,1,1\n",
                                "standard input:3: the date of line 2 comes again")]:
        failed = run(program, "--backtest", *args, stdin=stdin)
        err = failed.stderr.decode()
        check(failed.returncode == 3 and failed.stdout == b"", failed)
        check(err.count("\n") == 1 and err.startswith("yotsubane-forecast: " + where), err)


def check_many(program, folder):
    """Several files, one failing among them, pooled; then the same as JSON."""
    walks = [walk(seed, 300 + 50 * seed, drift=seed % 3) for seed in range(1, 5)]
    paths = []
    for i, days in enumerate(walks):
        paths.append(os.path.join(folder, f"stock{i}.csv"))
        write(paths[-1], days)
    broken = os.path.join(folder, "broken.csv")
    with open(broken, "w") as file:
        file.write("Date,Close,Volume\n2024-01-04,1,1\n")
    result = run(program, "--backtest", paths[0], broken, *paths[1:])
    check(result.returncode == 3, f"a failing file among good ones: status {result.returncode}")
    check(result.stderr.decode() == f"yotsubane-forecast: {broken}: 1 trading days; a backtest needs at least 4\n",
          result.stderr)
    each = [figures(days) for days in walks]
    together = judged_together(each)
    below = sum(chance(f) < 0.05 for f in each)
    want = "".join(f"ファイル\t{path}\n" + text(f, chances=c) for path, f, c in zip(paths, each, together))
    want += pooled_text(pooled(each), each)
    check(result.stdout.decode() == want, (result.stdout.decode(), want))

    document = json.loads(run(program, "--backtest", "--json", *paths, broken).stdout)
    check(len(document["reports"]) == 4 and document["faults"][0]["file"] == broken, document["faults"])
    for report, path, f, c in zip(document["reports"], paths, each, together):
        check(report["file"] == path and report["code"] is None, report["file"])
        check((report["hits"], report["called"]) == (f["hits"], f["called"]), "hits")
        check(math.isclose(report["hit_ratio"], f["hits"] / f["called"]), "hit ratio")
        check(all(math.isclose(a, b) for a, b in zip(report["hit_interval"], wilson(f["hits"], f["called"]))),
              "interval")
        check(report["always_up"] == {"hits": f["rose"], "called": f["called"], "ratio": f["rose"] / f["called"]},
              report["always_up"])
        check(report["moved_like_today"]["hits"] == f["alike"], "moved like today")
        check(math.isclose(report["chance"], chance(f), rel_tol=1e-9), (report["chance"], chance(f)))
        check(math.isclose(report["mean_move_after_no_change"], f["moves"][0][0] / f["moves"][0][1]), "moves")
        check(report["latest"] == {"date": f["last"], "verdict": f["latest"]}, report["latest"])
        check([v["days"] for v in report["verdicts"]] == [c[0] for c in f["counts"]], "verdict days")
        check(report["conclusion"] == conclusion(f, c), (report["conclusion"], conclusion(f, c)))
    p = pooled(each)
    check((document["pooled"]["hits"], document["pooled"]["called"]) == (p["hits"], p["called"]), "pooled")
    check("latest" not in document["pooled"], "a pooled latest verdict")
    check(document["pooled"]["chance_below_5_percent"] == {"reports": below, "of": 4, "expected": 0.2},
          document["pooled"]["chance_below_5_percent"])

    chart = os.path.join(folder, "many.svg")
    run(program, "--backtest", "--chart", chart, *paths)
    dots = [c for c in ElementTree.parse(chart).iter(SVG + "circle") if "stock" in c.get("class", "").split()]
    check(len(dots) == 4, f"{len(dots)} dots for 4 stocks")


def check_codes(program, folder):
    """A market file: all stocks in one file, rows by date, a code column."""
    stocks = {"7203": walk(11, 120), "6758": walk(12, 150), "9984": walk(13, 3)}
    rows = sorted((d, code, c, v) for code, days in stocks.items() for d, c, v in days)
    market = os.path.join(folder, "market.csv")
    with open(market, "w") as file:
        file.write("銘柄コード,日付,終値,出来高\n")
        file.writelines(f"{code},{d},{c:g},{v:g}\n" for d, code, c, v in rows)
    result = run(program, "--backtest", market)
    check(result.returncode == 3, f"a stock with too few days: status {result.returncode}")
    check(result.stderr.decode() == f"yotsubane-forecast: {market}: code 9984: 3 trading days; a backtest needs "
          "at least 4\n", result.stderr)
    order = [code for code in dict.fromkeys(code for _, code, _, _ in rows) if code != "9984"]  # as they first come
    each = [figures(stocks[code]) for code in order]
    want = "".join(f"ファイル\t{market}\t{code}\n" + text(f) for code, f in zip(order, each))
    want += pooled_text(pooled(each), each)
    check(result.stdout.decode() == want, (result.stdout.decode(), want))


WEEKDAYS = "月火水木金土日"


def ymd(date):
    return tuple(int(part) for part in date.split("-"))


def check_exports(program, folder):
    """Files written as brokers, quote sites and spreadsheets export them:
    the reports are those of the days they hold, computed here."""
    def expect(args, want):
        result = run(program, "--backtest", *args)
        check(result.returncode == 0 and result.stderr == b"", (args, result.stderr.decode()))
        check(result.stdout.decode() == want, (args, result.stdout.decode(), want))

    # A broker's Shift_JIS export, newest first, quoted, with a footer.
    days = walk(21, 120)
    broker = os.path.join(folder, "broker.csv")
    with open(broker, "w", encoding="cp932", newline="\r\n") as file:
        file.write('"コード","銘柄名","日付","始値","終値(円)","出来高(株)"\n')
        for d, c, v in reversed(days):
            y, m, dd = ymd(d)
            file.write(f'"7203","トヨタ自動車","{y}/{m}/{dd}","{c:,.0f}","{c:,.0f}","{v:,.0f}"\n')
        file.write("\n※株価は分割等を考慮していません。\n")
    expect([broker], f"ファイル\t{broker}\t7203\tトヨタ自動車\n" + text(figures(days)))

    # A quote site: units in the header and the cells, weekdays in the dates.
    quote_site = os.path.join(folder, "quote_site.csv")
    with open(quote_site, "w") as file:
        file.write("日付,終値（円）,出来高（株）\n")
        for d, c, v in days:
            y, m, dd = ymd(d)
            weekday = WEEKDAYS[datetime.date(y, m, dd).weekday()]
            file.write(f'{y}年{m}月{dd}日({weekday}),"{c:,.0f}円",{v / 10000:g}万\n')
    expect([quote_site], text(figures(days)))

    # A spreadsheet's Unicode text: UTF-16 with its mark, tabs, US dates.
    spreadsheet = os.path.join(folder, "spreadsheet.txt")
    with open(spreadsheet, "w", encoding="utf-16", newline="\r\n") as file:
        file.write("Date\tClose\tVolume\n")
        for d, c, v in days:
            y, m, dd = ymd(d)
            file.write(f"{datetime.date(y, m, dd):%b} {dd}, {y}\t{c:g}\t{v / 1000:g}K\n")
    expect([spreadsheet], text(figures(days)))

    # An English export with a row of nulls for a holiday.
    english = os.path.join(folder, "english.csv")
    with open(english, "w") as file:
        file.write("Date,Open,High,Low,Close*,Adj Close**,Volume\n")
        for i, (d, c, v) in enumerate(days):
            file.write(f"{d},{c:g},{c:g},{c:g},{c:g},{c / 2:g},{v:g}\n")
            if i == 50:
                file.write(f"{d[:8]}29,null,null,null,null,null,null\n")
    expect([english], text(figures(days)))

    # A 1:5 split half way, with the adjusted close: counted on its scale, the
    # volume as volume times close / adjusted close, as this recount does it.
    split = os.path.join(folder, "split.csv")
    adjusted = []
    with open(split, "w") as file:
        file.write("Date,Close,Adj Close,Volume\n")
        for i, (d, c, v) in enumerate(days):
            factor = 5.0 if i < len(days) // 2 else 1.0
            close, volume = c * factor, v / factor
            file.write(f"{d},{close!r},{float(c)!r},{volume!r}\n")
            adjusted.append((d, float(c), volume * close / c))
    expect([split], text(figures(adjusted)))

    # The same split without an adjusted close: found by the close's whole
    # ratio and the volume's move the other way, counted as if the days
    # before were on the later scale, and named under 期間.
    plain = os.path.join(folder, "plain_split.csv")
    half = len(days) // 2
    later = [(d, c, round(v / 5) * 5.0) for d, c, v in days]
    later[half] = (later[half][0], later[half - 1][1], later[half][2] * 3)
    with open(plain, "w") as file:
        file.write("Date,Close,Volume\n")
        for i, (d, c, v) in enumerate(later):
            factor = 5.0 if i < half else 1.0
            file.write(f"{d},{c * factor!r},{v / factor!r}\n")
    want = text(figures(later)).replace(f"期間\t{later[0][0]}\t{later[-1][0]}\n",
                                        f"期間\t{later[0][0]}\t{later[-1][0]}\n株式分割\t{later[half][0]}\t1:5\n")
    expect([plain], want)

    # A market one file a day, with names: joined by code.
    names = {"1301": "極洋", "7203": "トヨタ自動車", "6758": "ソニーグループ", "9984": "ソフトバンクグループ",
             "8306": "三菱UFJ"}
    market = {code: walk(30 + i, 40) for i, code in enumerate(names)}
    daily = []
    for day in range(40):
        daily.append(os.path.join(folder, f"daily_{day:02d}.csv"))
        with open(daily[-1], "w") as file:
            file.write("Date,Code,Name,Close,Volume\n")
            for code, stock in market.items():
                d, c, v = stock[day]
                file.write(f"{d},{code},{names[code]},{c:g},{v:g}\n")
    each = [figures(market[code]) for code in names]
    want = "".join(f"ファイル\t{daily[0]}\t{code}\t{names[code]}\n" + text(f) for code, f in zip(names, each))
    expect(daily, want + pooled_text(pooled(each), each))
    # Given out of order, they read alike; a day given twice names both places.
    expect(daily[::-1], want.replace(daily[0], daily[-1]) + pooled_text(pooled(each), each))
    copy = os.path.join(os.path.dirname(daily[3]), "copy.csv")
    shutil.copyfile(daily[3], copy)
    twice = run(program, "--backtest", *daily, copy)
    check(twice.returncode == 3 and twice.stdout == b"", twice)
    check(twice.stderr.decode().splitlines()[0] ==
          f"yotsubane-forecast: {copy}:2: code 1301: the date of {daily[3]}:2 comes again", twice.stderr)
    # The same file named twice is read once, and the user told so.
    again = run(program, "--backtest", *daily, daily[3])
    check(again.returncode == 0 and again.stdout == run(program, "--backtest", *daily).stdout, again)
    check(again.stderr.decode() == f"yotsubane-forecast: {daily[3]}: the same file as {daily[3]}, read once\n",
          again.stderr)

    document = json.loads(run(program, "--backtest", "--json", *daily).stdout)
    check([(r["code"], r["name"]) for r in document["reports"]] == list(names.items()), document["reports"])


def skilled(seed, count, skill):
    """Days whose next close follows the rules' verdict with chance `skill`,
    at even odds after a verdict of no change; 0.5 is a random walk."""
    rng = random.Random(seed)
    close, days = 1000.0, []
    for i in range(count):
        s = score([d[1] for d in days[-1:-4:-1]], [d[2] for d in days[-1:-4:-1]]) if len(days) >= 3 else 0
        follows = rng.random() < (skill if s else 0.5)
        close = round(close * (1.01 if (s > 0) == follows or (s == 0 and follows) else 0.99), 2)
        days.append((f"{2000 + i // 336}-{i // 28 % 12 + 1:02d}-{i % 28 + 1:02d}", close,
                     float(rng.randint(1000, 5000))))
    return days


def check_judged_together(program, folder):
    """Many stocks judged at once: each one's chances adjusted for the rest,
    and its 見立て the same in the list, its JSON and the backtest's."""
    stocks = [skilled(100 + i, 400, 0.75 if i % 10 == 0 else 0.5) for i in range(30)]
    paths = []
    for i, days in enumerate(stocks):
        paths.append(os.path.join(folder, f"together{i:02d}.csv"))
        write(paths[-1], days)
    each = [figures(days) for days in stocks]
    together = judged_together(each)
    want = [conclusion(f, c) for f, c in zip(each, together)]
    check(all(want[i] == "better" for i in range(0, 30, 10)), f"the skilled stocks: {want[::10]}")
    lines = run(program, "--list", *paths).stdout.decode().splitlines()[1:]
    listed = json.loads(run(program, "--list", "--json", *paths).stdout)
    reports = json.loads(run(program, "--backtest", "--json", *paths).stdout)["reports"]
    backtest_text = run(program, "--backtest", *paths).stdout.decode()
    words = {"too_few": "まだ言えない", "better": "偶然より当たる", "worse": "偶然より外れる",
             "like_chance": "偶然と変わらない"}
    sentences = re.findall(r"^見立て\t(.*)$", backtest_text, re.MULTILINE)[:-1]
    check(len(lines) == len(listed) == len(reports) == len(sentences) == 30, "30 stocks in each")
    for i, (line, stock, report, sentence) in enumerate(zip(lines, listed, reports, sentences)):
        for document in (stock, report):
            got = [document[key] for key in ("chance", "chance_adjusted", "chance_below", "chance_below_adjusted")]
            check(all(math.isclose(a, b, rel_tol=1e-9) for a, b in zip(got, together[i])), (paths[i], got, together[i]))
            check(document["conclusion"] == want[i], (paths[i], document["conclusion"], want[i]))
        check(line.split("\t")[8] == words[want[i]], (paths[i], line))
        check(sentence == SENTENCES[want[i]], (paths[i], sentence))
    # The list's picture: a mark a stock, in the list's order, each its label
    # (a dot for better than chance, a cross for worse, a grey dot else).
    chart = os.path.join(folder, "together.svg")
    check(run(program, "--list", "--chart", chart, *paths).returncode == 0, "--list --chart failed")
    marks = [e.get("class") for e in ElementTree.parse(chart).iter() if "stock" in (e.get("class") or "").split()]
    drawn = {"stock better": "better", "stock worse": "worse", "stock": "neither"}
    check([drawn.get(m, m) for m in marks] == [w if w in ("better", "worse") else "neither" for w in want],
          f"the list's picture marks {marks}, its labels {want}")
    with open(chart, "rb") as file:
        check(run(program, "--list", "--chart", "-", *paths).stdout == file.read(), "--list --chart - is not the picture")


def check_stock_chart(program, path, folder):
    chart = os.path.join(folder, "stock.svg")
    result = run(program, "--backtest", "--chart", chart, path)
    check(result.returncode == 0, result)
    f = figures(msft_days(path))
    # Hits are dots and misses crosses: they differ in shape as in colour.
    picture = ElementTree.parse(chart)
    hits = [c for c in picture.iter(SVG + "circle") if c.get("class") == "hit"]
    misses = [p for p in picture.iter(SVG + "path") if p.get("class") == "miss"]
    check(len(hits) == f["hits"] and len(misses) == f["called"] - f["hits"],
          f"{len(hits)} hits and {len(misses)} misses drawn")
    check(not any(c.get("class") == "miss" for c in picture.iter(SVG + "circle")), "a miss drawn as a dot")
    lines = {p.get("class") for p in ElementTree.parse(chart).iter(SVG + "polyline")}
    check({"close", "hit-ratio", "always-up", "blind"} <= lines, lines)
    # What a screen reader says of the picture: the stock, the period, the
    # verdicts that hit and missed.
    days = msft_days(path)
    title = picture.getroot().find(SVG + "title")
    said = (f"{os.path.basename(path)}の{days[0][0]}から{days[-1][0]}までの終値と予想："
            f"当たった予想{f['hits']}日、外れた予想{f['called'] - f['hits']}日。")
    check(picture.getroot().get("role") == "img" and title is not None and title.text == said,
          f"the picture's title: {title.text if title is not None else None!r}, not {said!r}")


def main():
    program, path = (os.path.abspath(arg) for arg in sys.argv[1:])
    check_single(program, path)
    # The files are named relative to a folder of the run's own, since the
    # program shortens a long path in what it prints, whatever TMPDIR is.
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        check_many(program, ".")
        check_codes(program, ".")
        check_exports(program, ".")
        check_judged_together(program, ".")
        check_stock_chart(program, path, ".")
    print("backtest: the counts, yardsticks, pooled reports, JSON and pictures agree with a computation of their own")


if __name__ == "__main__":
    main()
