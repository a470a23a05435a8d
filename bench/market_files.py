#!/usr/bin/python3
"""Times yotsubane-forecast --backtest end to end on market files beside one
stock, and beside a bare pass: generated files with fixed contents (a market
of 2,000 codes interleaved by date as daily market files are, and one stock
of 10^6 days, both with the seven columns data services export; 10^5 codes of
4 days, and one stock of 10^6 days followed by 65,536 codes of 4, with the
four columns a backtest needs). Each mode (text, --as-is, which weighs no
split evidence, --json, --chart) runs alone, started by GNU time, which reads
its peak RSS, and alternates with the bare pass (bench/bare_pass.cpp): it
reads the file in 64 KiB chunks, finds each line's end and the commas up to
the volume, and reads the close and the volume with std::from_chars, keeping
nothing. Prints a Markdown table of medians.

usage: market_files.py YOTSUBANE_FORECAST BARE_PASS [--runs N]"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

def date(day):
    return f"{1000 + day // 336:04d}-{day // 28 % 12 + 1:02d}-{day % 28 + 1:02d}"


def write_files(folder):
    """name -> (path, rows, close column, volume column). The market and the
    single stock have the columns brokers and data services export, the
    memory cases the four a backtest needs."""
    files = {}

    def write(name, header, rows):
        path = os.path.join(folder, name + ".csv")
        count = 0
        with open(path, "w") as file:
            file.write(header + "\n")
            for row in rows:
                file.write(row)
                count += 1
        columns = header.split(",")
        files[name] = (path, count, columns.index("Close"), columns.index("Volume"))

    def quote(day, code, close):
        return f"{date(day)},{code},{close}.5,{close + 20}.75,{close - 20}.25,{close}.5,{1000 + day * 37 % 9000}00\n"

    full = "Date,Code,Open,High,Low,Close,Volume"
    write("2,000 codes x 1,250 days", full, (quote(d, 1301 + c, 1000 + (c * 7 + d * 3) % 130)
                                             for d in range(1250) for c in range(2000)))
    write("10^5 codes x 4 days", "Date,Code,Close,Volume", (f"{date(d)},{10000 + c},{100 + (c * 7 + d * 3) % 13},{1000 + d}\n"
                                                            for d in range(4) for c in range(100000)))
    long_stock = (f"{date(d)},1,{100 + (d * 7) % 13}.5,{1000 + d}\n" for d in range(1000000))
    short_stocks = (f"{date(d)},{100000 + c},{100 + (c * 7 + d * 3) % 13},{1000 + d}\n"
                    for c in range(65536) for d in range(4))
    write("10^6 days, then 65,536 codes x 4 days", "Date,Code,Close,Volume",
          (row for rows in (long_stock, short_stocks) for row in rows))
    write("one stock of 10^6 days", full, (quote(d, 7203, 1000 + (d * 7) % 130) for d in range(1000000)))
    return files


def timed(command):
    """(seconds, peak RSS in MiB). The clock is read here: GNU time's own
    has hundredths of a second, a sixth of the bare pass on some files."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *command], check=True,
                       stdout=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        kib = report.read().split()[-1]
        return seconds, int(kib) / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("forecast")
    parser.add_argument("bare_pass")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        bare = args.bare_pass
        print("| file | rows | mode | yotsubane | ns/row | peak RSS | bare pass | ns/row | ratio |")
        print("|---|---|---|---|---|---|---|---|---|")
        evidence = []
        for name, (path, rows, close, volume) in write_files(folder).items():
            modes = {"text": [], "--as-is": ["--as-is"], "--json": ["--json"],
                     "--chart": ["--chart", os.path.join(folder, "chart.svg")]}
            ours = {mode: [] for mode in modes}
            theirs = {mode: [] for mode in modes}
            memory = {mode: [] for mode in modes}
            # The modes take turns within each run, so that the text and
            # --as-is runs that the evidence's cost compares are neighbours.
            for _ in range(args.runs):
                for mode, options in modes.items():
                    seconds, mib = timed([args.forecast, "--backtest", *options, path])
                    ours[mode].append(seconds)
                    memory[mode].append(mib)
                    theirs[mode].append(timed([bare, path, str(close), str(volume)])[0])
            for mode in modes:
                mine, base = statistics.median(ours[mode]), statistics.median(theirs[mode])
                print(f"| {name} | {rows:,} | {mode} | {mine:.3f} s | {mine / rows * 1e9:.0f} | "
                      f"{statistics.median(memory[mode]):.0f} MiB | {base:.3f} s | {base / rows * 1e9:.0f} | "
                      f"{mine / base:.2f} |")
            cost = statistics.median(text / as_is - 1 for text, as_is in zip(ours["text"], ours["--as-is"]))
            evidence.append(f"{name}: {cost:.1%}")
        print()
        print("The split evidence (text over --as-is, the median of the runs' ratios): " + "; ".join(evidence))

if __name__ == "__main__":
    main()
