#!/usr/bin/python3
"""yotsubane-forecast --backtest on input that would once have cost the
machine (run by GNU time, which reads the peak RSS): it ends with exit status 3 and one short line on standard error,
within a bounded time and memory, and prints nothing on standard output.

usage: backtest_bounds_test.py YOTSUBANE_FORECAST"""

import os
import resource
import subprocess
import sys
import tempfile
import time

FORECAST = sys.argv[1]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, stdin=subprocess.DEVNULL, memory_limit=None, keep_output=True):
    """(status, stdout, stderr, seconds, peak RSS in bytes) of one run. GNU
    time starts the program and reads its peak RSS: a child forked from this
    script would carry the script's own size into that figure."""
    def limit():
        if memory_limit:
            resource.setrlimit(resource.RLIMIT_AS, (memory_limit, memory_limit))

    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r") as peak, open(os.devnull, "wb") as nowhere:
        started = time.monotonic()
        status = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name, FORECAST, *args], stdin=stdin,
                                stdout=out if keep_output else nowhere, stderr=err, preexec_fn=limit).returncode
        seconds = time.monotonic() - started
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read().decode(), seconds, int(peak.read().split()[-1]) * 1024


def expect_fault(name, outcome, fault):
    status, out, err, _, _ = outcome
    check(status == 3, f"{name}: exit status {status}, not 3")
    check(out == b"", f"{name}: printed {len(out)} bytes on standard output")
    check(err.count("\n") == 1 and len(err) < 300, f"{name}: not one short line: {err[:300]!r}")
    check(fault in err, f"{name}: {err.strip()!r} does not say {fault!r}")


def market_rows(codes, days, first_code=10000):
    """Rows of many stocks, a day at a time, as daily market files come."""
    return "".join(f"{2000 + d // 336}-{d // 28 % 12 + 1:02d}-{d % 28 + 1:02d},{first_code + c},{100 + (c + d) % 7},"
                   f"{1000 + d}\n" for d in range(days) for c in range(codes))


def price_rows(count):
    return "".join(f"{1000 + i // 336:04d}-{i // 28 % 12 + 1:02d}-{i % 28 + 1:02d},{100 + i % 7},{1000 + i}\n"
                   for i in range(count))


with tempfile.TemporaryDirectory() as folder:
    # Endless input: the first line is too long long before memory runs short.
    with open("/dev/zero", "rb") as zeros:
        outcome = run(["--backtest", "-"], stdin=zeros)
    expect_fault("/dev/zero", outcome, "standard input:1: the line is too long")
    check(outcome[3] < 2, f"/dev/zero: took {outcome[3]:.1f} s")
    check(outcome[4] <= 64 << 20, f"/dev/zero: peak RSS {outcome[4] >> 20} MiB")

    # An unclosed quote opening a volume cell on line 2 of a large file used
    # to print the rest of the file as the cell.
    unclosed = os.path.join(folder, "unclosed.csv")
    with open(unclosed, "w") as file:
        file.write('Date,Close,Volume\n1000-01-01,1,"2065689\n' + price_rows(200000))
    expect_fault("unclosed quote", run(["--backtest", unclosed]), ":2: a quote opens on this line and is never closed")

    # Running out of memory used to abort (SIGABRT) with std::bad_alloc.
    large = os.path.join(folder, "large.csv")
    with open(large, "w") as file:
        file.write("Date,Close,Volume\n" + price_rows(1000000))
    # A million rows once took 236 MB: the file read whole, decoded into a
    # second copy, and every day's cells kept as strings.
    # Newest first, as many quote sites write them, the days were kept to be
    # sorted (430 MB for a 1 GB market): a regular file is read again from
    # its end, its days counted as they come, in the memory oldest first
    # takes. Only a pipe, which cannot be read again, keeps its days.
    newest_first = os.path.join(folder, "newest_first.csv")
    with open(newest_first, "w") as file:
        file.write("Date,Close,Volume\n" + "".join(reversed(price_rows(1000000).splitlines(keepends=True))))
    peaks = {}
    for name, path in [("a million rows", large), ("a million rows, newest first", newest_first)]:
        status, out, err, _, peaks[name] = run(["--backtest", path])
        check(status == 0 and out.startswith("判定".encode()), f"{name}: {status} {err.strip()}")
        check(peaks[name] <= 48 << 20, f"{name}: peak RSS {peaks[name] >> 20} MiB")
    check(peaks["a million rows, newest first"] <= peaks["a million rows"] + (4 << 20),
          f"newest first: peak RSS {peaks['a million rows, newest first'] >> 20} MiB, "
          f"oldest first {peaks['a million rows'] >> 20} MiB")
    with subprocess.Popen(["cat", newest_first], stdout=subprocess.PIPE) as pipe:
        expect_fault("out of memory", run(["--backtest", "-"], stdin=pipe.stdout, memory_limit=24 << 20),
                     "standard input: out of memory")

    # Memory that depends on the days and codes, not on the order of rows nor
    # the mode: 10^5 codes of 4 days once peaked at 494 MB (976 MB with
    # --json), and a long stock before 65,536 short ones at 778 MB, as the
    # stocks' days were copied each time their vector grew.
    codes = os.path.join(folder, "codes.csv")
    with open(codes, "w") as file:
        file.write("Date,Code,Close,Volume\n" + market_rows(100000, 4))
    long_first = os.path.join(folder, "long_first.csv")
    with open(long_first, "w") as file:
        file.write("Date,Code,Close,Volume\n")
        file.writelines(f"{row[:10]},1,{row[11:]}" for row in price_rows(1000000).splitlines(keepends=True))
        file.write(market_rows(65536, 4))
    for name, path in [("10^5 codes of 4 days", codes), ("10^6 days, then 65,536 codes of 4", long_first)]:
        for mode in [[], ["--json"], ["--chart", os.path.join(folder, "chart.svg")]]:
            status, _, err, _, peak = run(["--backtest", *mode, path], keep_output=False)
            check(status == 0, f"{name} {mode}: exit status {status}: {err.strip()}")
            check(peak <= 128 << 20, f"{name} {mode}: peak RSS {peak >> 20} MiB")

    # --chart over a market kept every day of every stock (968 MB for a 1 GB
    # market file), though its picture draws only each stock's hit ratio.
    wide = os.path.join(folder, "wide.csv")
    with open(wide, "w") as file:
        file.write("Date,Code,Close,Volume\n" + market_rows(2000, 3000))
    for mode in [[], ["--chart", os.path.join(folder, "wide.svg")]]:
        status, _, err, _, peak = run(["--backtest", *mode, wide], keep_output=False)
        check(status == 0, f"6 million days of 2000 codes {mode}: exit status {status}: {err.strip()}")
        check(peak <= 128 << 20, f"6 million days of 2000 codes {mode}: peak RSS {peak >> 20} MiB")
    os.remove(wide)

    # --json used to abort (SIGABRT) when memory ran out.
    market = os.path.join(folder, "market.csv")
    with open(market, "w") as file:
        file.write("Date,Code,Close,Volume\n" + market_rows(10000, 4))
    statuses = set()
    for limit in range(8 << 20, 80 << 20, 1 << 20):
        status, _, err, _, _ = run(["--backtest", "--json", market], memory_limit=limit, keep_output=False)
        statuses.add(status)
        check(status in (0, 3), f"--json under {limit >> 20} MiB: exit status {status}, not 0 or 3")
        if status == 3:
            check(err.count("\n") == 1 and "out of memory" in err, f"--json under {limit >> 20} MiB: {err!r}")
    check(statuses == {0, 3}, f"--json under 8 to 80 MiB: exit statuses {statuses}, not both 0 and 3")

    # Shift_JIS found only after lines read as UTF-8 is read again from the
    # start, which a pipe cannot be.
    late = os.path.join(folder, "late.csv")
    with open(late, "wb") as file:
        file.write(b"\xc3\xbd,Date,Close,Volume\n\xc3\xbd,2024-01-04,1,1\n2,2024-01-05,2,2\n"
                   b"3,2024-01-09,3,3\n\x8f\x49\x92\x6c,2024-01-10,4,\x82\x50\n")
    with open(late, "rb") as file:
        status, _, err, _, _ = run(["--backtest", "-"], stdin=file)
    check(status == 0, f"Shift_JIS found late, from a file: {err.strip()}")
    with open(late, "rb") as file:
        pipe = subprocess.Popen(["cat"], stdin=file, stdout=subprocess.PIPE)
        expect_fault("Shift_JIS found late, from a pipe", run(["--backtest", "-"], stdin=pipe.stdout),
                     "a pipe cannot be read again")
        pipe.wait()

# A file cut while it was read gave a report whose last row was cut short,
# and exit status 0. Cut once the program has read part of it, as /proc
# shows, it is a fault that names the file.
with tempfile.TemporaryDirectory() as folder:
    cut = os.path.join(folder, "cut.csv")
    with open(cut, "w") as file:
        file.write("Date,Code,Close,Volume\n" + market_rows(2000, 1000))
    size = os.path.getsize(cut)
    process = subprocess.Popen([FORECAST, "--backtest", cut], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    done_at = None
    while process.poll() is None and done_at is None:
        try:
            for fd in os.listdir(f"/proc/{process.pid}/fd"):
                if os.readlink(f"/proc/{process.pid}/fd/{fd}") != cut:
                    continue
                with open(f"/proc/{process.pid}/fdinfo/{fd}") as info:
                    position = int(info.readline().split()[1])
                if 0 < position < size // 2:
                    os.truncate(cut, size // 2)
                    done_at = position
        except (FileNotFoundError, ProcessLookupError):
            pass
    err = process.communicate()[1].decode()
    check(done_at is not None, "the file was read before it could be cut")
    check(process.returncode == 3 and err.count("\n") == 1 and "cut.csv: the file changed while it was read" in err,
          f"a file cut while read: status {process.returncode}, {err!r}")

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("a million rows and 10^5 codes in bounded memory in every mode, whatever the order; endless input, an unclosed "
      "quote, no memory (--json too) and late Shift_JIS from a pipe: one line and exit status 3")
