#!/usr/bin/python3
"""Checks yotsubane-forecast --backtest on real prices against a computation
of its own: Microsoft's daily prices that Debian's r-cran-timeseries ships.

usage: backtest_check.py YOTSUBANE_FORECAST PRICE_FILE
"""

import csv
import math
import subprocess
import sys

VERDICTS = ["明日は下げる確率が高いでしょう", "明日は下げる可能性があります", "明日は大きな変化はないでしょう",
            "明日は上げる可能性があります", "明日は上がる確率が高いでしょう"]


def score(c, v):
    """The five rules on closes and volumes of today, yesterday, the day before."""
    close_mean = ((0.0 + c[0]) + c[1]) + c[2]
    volume_mean = ((0.0 + v[0]) + v[1]) + v[2]
    close_mean, volume_mean = close_mean / 3, volume_mean / 3
    return (-(v[1] < v[0] and v[2] < v[1]) - (c[1] < c[0] and c[2] < c[1])
            + (c[1] < c[0] and c[0] < c[2]) + (volume_mean > v[0] and close_mean > c[0])
            + (c[1] > c[0] and c[1] > c[2]))


def expected(path):
    with open(path, newline="") as file:
        rows = list(csv.reader(file, delimiter=";"))
    days = sorted((row[0], float(row[4]), float(row[5])) for row in rows[1:])
    counts = [[0, 0, 0, 0] for _ in VERDICTS]
    hits = called = 0
    for t in range(2, len(days) - 1):
        s = score([days[t - k][1] for k in range(3)], [days[t - k][2] for k in range(3)])
        now, after = days[t][1], days[t + 1][1]
        row = counts[s + 2]
        row[0] += 1
        row[1 if after > now else 2 if after < now else 3] += 1
        if s != 0 and after != now:
            called += 1
            hits += (s < 0) == (after < now)
    chance = sum(math.comb(called, k) for k in range(hits, called + 1)) / 2 ** called
    latest = score([days[-1 - k][1] for k in range(3)], [days[-1 - k][2] for k in range(3)])
    lines = ["判定\t回数\t上昇\t下落\t変わらず"]
    lines += [VERDICTS[i] + "".join(f"\t{n}" for n in counts[i]) for i in range(5)]
    lines += [f"期間\t{days[0][0]}\t{days[-1][0]}", f"的中\t{hits}\t{called}\t{100 * hits / called:.1f}%",
              f"偶然\t{100 * chance:.1f}%", f"最新の予想\t{days[-1][0]}\t{VERDICTS[latest + 2]}"]
    return "\n".join(lines) + "\n"


def run(*args, stdin=None):
    return subprocess.run(args, input=stdin, capture_output=True)


def main():
    program, path = sys.argv[1:]
    want = expected(path)
    by_name = run(program, "--backtest", path)
    assert by_name.returncode == 0 and by_name.stderr == b"", by_name
    assert by_name.stdout.decode() == want, (by_name.stdout.decode(), want)
    with open(path, "rb") as file:
        by_stdin = run(program, "--backtest", "-", stdin=file.read())
    assert by_stdin.stdout == by_name.stdout, by_stdin

    for args, stdin, where in [(["/nonexistent/prices.csv"], None, "/nonexistent/prices.csv: cannot be read"),
                               (["-"], b"Date,Close\n2024-01-04,1\n", "standard input: no header line"),
                               (["-"], b"Date,Close,Volume\n2024-01-04,1,1\n2024-01-04,1,1\n",
                                "standard input:3: the date of line 2 comes again")]:
        failed = run(program, "--backtest", *args, stdin=stdin)
        err = failed.stderr.decode()
        assert failed.returncode == 3 and failed.stdout == b"", failed
        assert err.count("\n") == 1 and err.startswith("yotsubane-forecast: " + where), err
    print("backtest: the counts agree on", path)


if __name__ == "__main__":
    main()
