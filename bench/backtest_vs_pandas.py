#!/usr/bin/python3
"""Times yotsubane-forecast --backtest beside a short pandas script that
computes the same counts, on generated daily price files (seven columns, a
random walk of closes, rising dates, fixed seeds): 10^4, 10^5 and 10^6 rows,
and 3 x 10^6 (the most days that four-digit years hold at 28 a month) with
--large. The two alternate, each run alone; both must print the same counts.
Reports per size the median wall time, rows per second and peak RSS of each,
and the two ratios (pandas over yotsubane).

usage: backtest_vs_pandas.py YOTSUBANE_FORECAST [--large] [--runs N]"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

PANDAS_SCRIPT = r'''
import sys
import pandas as pd

VERDICTS = ["明日は下げる確率が高いでしょう", "明日は下げる可能性があります", "明日は大きな変化はないでしょう",
            "明日は上げる可能性があります", "明日は上がる確率が高いでしょう"]
days = pd.read_csv(sys.argv[1]).sort_values("Date", kind="stable")  # ISO dates sort as text
c, v = days["Close"].to_numpy(float), days["Volume"].to_numpy(float)
c0, c1, c2, nxt = c[2:-1], c[1:-2], c[:-3], c[3:]
v0, v1, v2 = v[2:-1], v[1:-2], v[:-3]
close_mean, volume_mean = (c0 + c1 + c2) / 3, (v0 + v1 + v2) / 3
score = (-((v1 < v0) & (v2 < v1)).astype(int) - ((c1 < c0) & (c2 < c1)) + ((c1 < c0) & (c0 < c2))
         + ((volume_mean > v0) & (close_mean > c0)) + ((c1 > c0) & (c1 > c2)))
print("判定\t回数\t上昇\t下落\t変わらず")
for s, verdict in zip(range(-2, 3), VERDICTS):
    on = score == s
    print(f"{verdict}\t{on.sum()}\t{(on & (nxt > c0)).sum()}\t{(on & (nxt < c0)).sum()}\t{(on & (nxt == c0)).sum()}")
dates = days["Date"].to_numpy()
print(f"期間\t{dates[0]}\t{dates[-1]}")
called = (score != 0) & (nxt != c0)
hits = (called & ((score < 0) == (nxt < c0))).sum()
print(f"的中\t{hits}\t{called.sum()}\t{100 * hits / called.sum():.1f}%")
'''


def write_prices(path, rows, seed):
    rng = random.Random(seed)
    close = 10000
    with open(path, "w") as file:
        file.write("Date,Open,High,Low,Close,Adj Close,Volume\n")
        lines = []
        for i in range(rows):
            close = max(100, close + rng.randint(-30, 30))
            lines.append(f"{1000 + i // 336:04d}-{i // 28 % 12 + 1:02d}-{i % 28 + 1:02d},{close}.5,{close + 20}.75,"
                         f"{close - 20}.25,{close}.5,{close}.5,{rng.randint(100000, 3000000)}\n")
            if len(lines) == 100000:
                file.writelines(lines)
                lines = []
        file.writelines(lines)


def run(command):
    """(seconds, peak RSS in bytes, standard output) of one run, alone.

    GNU time starts the program and reads its peak RSS: a child forked from
    this script would carry the script's own size into that figure."""
    with tempfile.TemporaryFile() as out, tempfile.NamedTemporaryFile("r") as peak:
        started = time.monotonic()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, *command], stdout=out).returncode
        seconds = time.monotonic() - started
        if status != 0:
            sys.exit(f"{command[0]} failed")
        out.seek(0)
        return seconds, int(peak.read().split()[-1]) * 1024, out.read().decode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("forecast")
    parser.add_argument("--large", action="store_true")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    sizes = [10**4, 10**5, 10**6] + ([3 * 10**6] if args.large else [])
    print("| rows | file | yotsubane | rows/s | peak RSS | pandas | rows/s | peak RSS | time ratio | RSS ratio |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as folder:
        for seed, rows in enumerate(sizes, 1):
            path = os.path.join(folder, f"prices-{rows}.csv")
            write_prices(path, rows, seed)
            commands = {"yotsubane": [args.forecast, "--backtest", path],
                        "pandas": ["/usr/bin/python3", "-c", PANDAS_SCRIPT, path]}
            times = {name: [] for name in commands}
            peaks = {name: [] for name in commands}
            outputs = {}
            for i in range(args.runs):
                for name in (list(commands) if i % 2 == 0 else list(commands)[::-1]):
                    seconds, peak, output = run(commands[name])
                    times[name].append(seconds)
                    peaks[name].append(peak)
                    outputs[name] = output
                    time.sleep(0.2)
            ours = outputs["yotsubane"].splitlines()[:8]
            if ours != outputs["pandas"].splitlines():
                sys.exit(f"the counts differ on {rows} rows:\n{outputs['yotsubane']}\n{outputs['pandas']}")
            t = {name: statistics.median(values) for name, values in times.items()}
            m = {name: statistics.median(values) for name, values in peaks.items()}
            size = os.path.getsize(path) / 1e6
            print(f"| {rows:,} | {size:.1f} MB | {t['yotsubane']:.3f} s | {rows / t['yotsubane']:,.0f} | "
                  f"{m['yotsubane'] / 2**20:.1f} MiB | {t['pandas']:.3f} s | {rows / t['pandas']:,.0f} | "
                  f"{m['pandas'] / 2**20:.1f} MiB | {t['pandas'] / t['yotsubane']:.1f} | "
                  f"{m['pandas'] / m['yotsubane']:.1f} |", flush=True)
            os.remove(path)


if __name__ == "__main__":
    main()
