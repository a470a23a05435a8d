#!/usr/bin/python3
"""The watchlist on a market of 4,000 codes x 250 days, as one file and as a
folder of 4,000 files (one stock each, named as exports are):
- the window (bench/list_window.cpp, on an X display): from the opening to
  every row shown, the worst lateness of a timer due every 5 ms meanwhile
  (how long input would wait), and the window process's PSS idle and with
  the list loaded;
- yotsubane-forecast --list on the file beside the bare pass
  (bench/bare_pass.cpp), alternated, with their ratio.
Prints medians of RUNS runs (5 unless --runs N).

usage: xvfb-run -a list_window.py BUILD [--runs N]"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

CODES, DAYS = 4000, 250


def date(day):
    return f"{2023 + day // 336:04d}-{day // 28 % 12 + 1:02d}-{day % 28 + 1:02d}"


def close(code, day):
    return 1000 + (code * 7 + day * 3) % 130


def write_market(folder):
    market = os.path.join(folder, "全銘柄.csv")
    with open(market, "w", encoding="utf-8") as file:
        file.write("Date,Code,Name,Close,Volume\n")
        for day in range(DAYS):
            for code in range(CODES):
                file.write(f"{date(day)},{1301 + code},銘柄{code},{close(code, day)}.5,{1000 + day * 37 % 9000}00\n")
    stocks = os.path.join(folder, "株価")
    os.mkdir(stocks)
    for code in range(CODES):
        with open(os.path.join(stocks, f"銘柄{code}（{1301 + code}）.csv"), "w", encoding="utf-8") as file:
            file.write("日付,終値,出来高\n")
            file.writelines(f"{date(day)},{close(code, day)}.5,{1000 + day * 37 % 9000}00\n" for day in range(DAYS))
    return market, stocks


def window_figures(program, path):
    line = subprocess.run([program, path, str(CODES)], capture_output=True, text=True, check=True,
                          env=dict(os.environ, QTWEBENGINE_DISABLE_SANDBOX="1")).stdout.split()
    return {line[i]: float(line[i + 1]) for i in range(0, len(line), 2)}


def seconds(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    program = os.path.join(args.build, "bench", "list_window")
    with tempfile.TemporaryDirectory() as folder:
        market, stocks = write_market(folder)
        print("| opened | every row shown | worst input wait | PSS idle | PSS loaded | more |")
        print("|---|---|---|---|---|---|")
        for name, path in (("one file", market), ("folder of 4,000 files", stocks)):
            runs = [window_figures(program, path) for _ in range(args.runs)]
            median = {key: statistics.median(run[key] for run in runs) for key in runs[0]}
            print(f"| {name} | {median['shown_ms']:.0f} ms | {median['worst_gap_ms']:.0f} ms | "
                  f"{median['pss_idle_mib']:.1f} MiB | {median['pss_loaded_mib']:.1f} MiB | "
                  f"{median['pss_loaded_mib'] - median['pss_idle_mib']:.1f} MiB |")
        forecast = os.path.join(args.build, "app", "yotsubane-forecast")
        bare = os.path.join(args.build, "bench", "bare_pass")
        lists, passes = [], []
        for _ in range(args.runs):
            lists.append(seconds([forecast, "--list", market]))
            passes.append(seconds([bare, market, "3", "4"]))
        mine, base = statistics.median(lists), statistics.median(passes)
        print(f"\n--list {mine:.3f} s, bare pass {base:.3f} s, ratio {mine / base:.2f}")


main()
