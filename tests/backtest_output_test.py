#!/usr/bin/python3
"""What yotsubane-forecast writes, and where it must not: the picture never
replaces a file that is read and is written whole or not at all, a failed
write to standard output is exit status 3 and one line in every mode, and
no code or file name can forge a report line, reach the terminal raw or
spoil the picture's XML.

usage: backtest_output_test.py YOTSUBANE_FORECAST"""

import json
import os
import re
import resource
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
from xml.etree import ElementTree

FORECAST = sys.argv[1]
failures = []
LABELS = ("判定", "明日は", "期間", "株式分割", "行の間隔", "的中", "常に上げ", "前日と同じ向き", "偶然", "値動き", "最新の予想", "ファイル",
          "合計", "偶然5%未満", "見立て")


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, limit_bytes=None, close_stdout=False,
        close_stdin=False):
    def prepare():
        if limit_bytes is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit_bytes, limit_bytes))
        if close_stdout:
            os.close(1)
        if close_stdin:
            os.close(0)

    return subprocess.run([FORECAST, *args], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          preexec_fn=prepare)


def one_line(name, result, status, says):
    err = result.stderr.decode(errors="replace")
    check(result.returncode == status, f"{name}: exit status {result.returncode}, not {status}: {err!r}")
    first = err.split("\n", 1)[0]
    check(says in first, f"{name}: {first!r} does not say {says!r}")
    if status == 3:
        check(err.count("\n") == 1, f"{name}: not one line: {err!r}")


def well_formed(name, svg):
    """The picture's root, or None after a failure that says why."""
    try:
        return ElementTree.fromstring(svg)
    except ElementTree.ParseError as error:
        check(False, f"{name}: the picture is not well-formed XML: {error}")
        return None


def chart_of(folder, inputs):
    """The picture of the inputs, written to a file as most people ask for it."""
    chart = os.path.join(folder, "chart.svg")
    if os.path.exists(chart):
        os.remove(chart)
    result = run(["--backtest", "--chart", chart, *inputs])
    with open(chart, "rb") if os.path.exists(chart) else open(os.devnull, "rb") as file:
        return result, file.read()


def rows(count, first_day=0):
    return [(f"{2000 + (first_day + i) // 336}-{(first_day + i) // 28 % 12 + 1:02d}-{(first_day + i) % 28 + 1:02d}",
             100 + (i * 7) % 13, 1000 + i) for i in range(count)]


def write_prices(path, count=40, codes=None):
    with open(path, "w", encoding="utf-8", newline="") as file:
        if codes is None:
            file.write("Date,Close,Volume\n")
            file.writelines(f"{d},{c},{v}\n" for d, c, v in rows(count))
        else:
            file.write("Date,Code,Close,Volume\n")
            for code in codes:
                quoted = '"' + code.replace('"', '""') + '"'
                file.writelines(f"{d},{quoted},{c},{v}\n" for d, c, v in rows(count))


def check_chart_never_replaces_what_is_read(folder):
    price = os.path.join(folder, "7203.csv")
    other = os.path.join(folder, "6758.csv")
    write_prices(price)
    write_prices(other)
    with open(price, "rb") as file:
        before = file.read()
    os.link(other, os.path.join(folder, "linked.svg"))
    os.symlink(other, os.path.join(folder, "symlink.SVG"))
    svg_input = os.path.join(folder, "prices.svg")
    write_prices(svg_input)
    # The picture named like a price file, or naming one of the files read
    # under another name, used to replace it.
    cases = [
        (["--chart", price, other], "7203.csv"),
        (["--chart", other, other], "6758.csv"),
        (["--chart", os.path.join(folder, "linked.svg"), other], "linked.svg"),
        (["--chart", os.path.join(folder, "symlink.SVG"), price, other], "symlink.SVG"),
        (["--chart", svg_input, os.path.join(folder, ".", "prices.svg")], "prices.svg"),
        (["--chart", os.path.join(folder, "picture.png"), os.path.join(folder, "missing.csv")], "picture.png"),
        (["--chart", "-", "--json", price], "--json"),
    ]
    for args, named in cases:
        result = run(["--backtest", *args])
        one_line(f"--chart {args}", result, 2, named)
        check(result.stdout == b"", f"--chart {args}: wrote {len(result.stdout)} bytes")
        check("missing.csv" not in result.stderr.decode(), f"--chart {args}: read the files before the usage error")
    with open(svg_input, "rb") as stdin:
        one_line("--chart of standard input", run(["--backtest", "--chart", svg_input, "-"], stdin=stdin), 2,
                 "prices.svg")
    with open(price, "rb") as file:
        check(file.read() == before, "a price file was changed")
    check(open(other, "rb").read().startswith(b"Date,Close,Volume"), "6758.csv was changed")


def check_chart_written_whole_or_not_at_all(folder):
    prices = [os.path.join(folder, f"stock{i}.csv") for i in range(30)]
    for path in prices:
        write_prices(path)
    chart = os.path.join(folder, "図.svg")
    result = run(["--backtest", "--chart", chart, *prices])
    check(result.returncode == 0, f"a chart: exit status {result.returncode}: {result.stderr!r}")
    with open(chart, "rb") as file:
        well_formed("a chart", file.read())
    os.chmod(chart, 0o600)
    with open(chart, "rb") as file:
        earlier = file.read()
    check(len(earlier) > 8192, f"the chart is only {len(earlier)} bytes, too small for the limit below")
    # Cut short by a file-size limit, the chart used to leave a truncated
    # file in place of the earlier one.
    result = run(["--backtest", "--chart", chart, *prices], limit_bytes=8192)
    one_line("a chart over the file-size limit", result, 3, "図.svg: cannot be written: File too large")
    with open(chart, "rb") as file:
        check(file.read() == earlier, "a failed chart changed the earlier one")
    check(os.listdir(folder).count("図.svg") == 1 and not [n for n in os.listdir(folder) if "tmp" in n],
          f"left behind: {os.listdir(folder)}")
    result = run(["--backtest", "--chart", os.path.join(folder, "no-such-folder", "x.svg"), prices[0]])
    # Refused before anything is read, not once the report is out.
    one_line("a chart in a missing folder", result, 2, "the picture cannot be made there: No such file or directory")
    check(result.stdout == b"", f"a chart in a missing folder: a report was written: {result.stdout[:80]!r}")
    # A chart written again replaces the earlier one and keeps its permissions.
    result = run(["--backtest", "--chart", chart, prices[0]])
    check(result.returncode == 0, f"a chart written again: {result.stderr!r}")
    check(stat.S_IMODE(os.stat(chart).st_mode) == 0o600, "the chart lost its permissions")
    with open(chart, "rb") as file:
        check(file.read() != earlier, "the chart was not written again")
    # A chart named by a link replaces the link's target and keeps the link.
    target = os.path.join(folder, "target.svg")
    with open(target, "w") as file:
        file.write("earlier")
    link = os.path.join(folder, "link.svg")
    os.symlink(target, link)
    result = run(["--backtest", "--chart", link, prices[0]])
    check(result.returncode == 0 and os.path.islink(link), f"a chart by a link: {result.stderr!r}, still a link: "
          f"{os.path.islink(link)}")
    with open(target, "rb") as file:
        check(file.read().startswith(b"<svg"), "a chart by a link did not reach its target")
    result = run(["--backtest", "--chart", "-", prices[0]])
    check(result.returncode == 0 and result.stdout.startswith(b"<svg"), f"--chart -: {result.stdout[:40]!r}")


def check_chart_goes_where_it_is_asked(folder):
    """A FIFO or a device takes the picture as a stream, and stays what it
    was; anything else that is not a file is refused before anything is
    read; a file replaced keeps its owner; a run that a signal ends, or files
    that killed runs left, never leave or block anything."""
    prices = os.path.join(folder, "prices.csv")
    write_prices(prices)
    # A FIFO became a regular file, and its reader got nothing.
    fifo = os.path.join(folder, "pipe.svg")
    os.mkfifo(fifo)
    received = []
    reader = threading.Thread(target=lambda: received.append(open(fifo, "rb").read()))
    reader.start()
    result = run(["--backtest", "--chart", fifo, prices])
    reader.join(timeout=30)
    check(result.returncode == 0, f"a chart into a FIFO: {result.stderr!r}")
    check(stat.S_ISFIFO(os.stat(fifo).st_mode), "the FIFO was replaced")
    check(received and received[0].startswith(b"<svg"), f"the FIFO's reader got {received[:1]!r}")
    # A link to a device was replaced by a regular file: as root, with a link
    # to /dev/null, that would have replaced /dev/null. A node of the tests'
    # own stands in for it.
    if os.geteuid() == 0:
        device = os.path.join(folder, "null")
        os.mknod(device, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        link = os.path.join(folder, "device.svg")
        os.symlink(device, link)
        result = run(["--backtest", "--chart", link, prices])
        check(result.returncode == 0, f"a chart into a device: {result.stderr!r}")
        check(stat.S_ISCHR(os.stat(device).st_mode) and os.path.islink(link), "the device was replaced")
    # Anything else is refused with status 2 before the files are read.
    socket_name = os.path.join(folder, "socket.svg")
    listener = socket.socket(socket.AF_UNIX)
    # Bound by its name in the folder: a socket's whole path must fit in 108
    # bytes, which a long TMPDIR does not leave.
    here = os.getcwd()
    os.chdir(folder)
    listener.bind(os.path.basename(socket_name))
    os.chdir(here)
    for other in (socket_name, folder + "/sub.svg"):
        if other.endswith("sub.svg"):
            os.mkdir(other)
        result = run(["--backtest", "--chart", other, prices])
        one_line(f"a chart into {os.path.basename(other)}", result, 2, "that is a folder or another kind of file")
        check(result.stdout == b"", f"a chart into {os.path.basename(other)}: the files were read")
    listener.close()
    # Rewritten by root, a user's picture became root's, and unreadable.
    if os.geteuid() == 0:
        chart = os.path.join(folder, "theirs.svg")
        with open(chart, "w") as file:
            file.write("earlier")
        os.chown(chart, 65534, 65534)
        os.chmod(chart, 0o644)
        result = run(["--backtest", "--chart", chart, prices])
        status = os.stat(chart)
        check(result.returncode == 0 and (status.st_uid, status.st_gid) == (65534, 65534)
              and stat.S_IMODE(status.st_mode) == 0o644,
              f"a picture rewritten by root: owner {status.st_uid}:{status.st_gid}, mode {status.st_mode:o}")
    # Leftovers of killed runs made every run fail once there were 100.
    chart = os.path.join(folder, "again.svg")
    for leftover in range(100):
        with open(f"{chart}.tmp{leftover}", "w") as file:
            file.write("left")
    result = run(["--backtest", "--chart", chart, prices])
    check(result.returncode == 0, f"a chart beside 100 leftovers: {result.stderr!r}")
    # A signal while the picture is written left the new file behind: a
    # stock of 200,000 days makes a picture that takes a while to write.
    long = os.path.join(folder, "long.csv")
    write_prices(long, count=200_000)
    before = set(os.listdir(folder))
    for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        name = signal.Signals(signal_number).name
        process = subprocess.Popen([FORECAST, "--backtest", "--chart", chart, long], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        writing = False
        while not writing and time.monotonic() < deadline and process.poll() is None:
            writing = bool(set(os.listdir(folder)) - before)
        process.send_signal(signal_number)
        process.wait()
        check(writing, f"{name}: the picture was done before the signal could reach it")
        left = set(os.listdir(folder)) - before
        check(not left, f"{name} left {sorted(left)}")


def check_every_write_is_checked(folder):
    price = os.path.join(folder, "prices.csv")
    write_prices(price)
    # A closed standard input (<&-) read as an empty file: "no header line".
    one_line("--backtest - <&-", run(["--backtest", "-"], close_stdin=True), 3, "standard input: it is closed")
    market = os.path.join(folder, "market.csv")
    write_prices(market, codes=[f"{1000 + i}" for i in range(200)])
    modes = [
        ("the report", ["--backtest", price]),
        ("--json", ["--backtest", "--json", price]),
        ("--chart -", ["--backtest", "--chart", "-", price]),
        ("the forecast", ["1", "2", "3", "4", "5", "6"]),
        ("--help", ["--help"]),
        ("--version", ["--version"]),
    ]
    # Disk full and a closed standard output used to end with exit status 0.
    for name, args in modes:
        with open("/dev/full", "wb") as full:
            one_line(f"{name} to /dev/full", run(args, stdout=full), 3,
                     "standard output cannot be written: No space left on device")
        one_line(f"{name} to a closed standard output", run(args, close_stdout=True), 3,
                 "standard output cannot be written: Bad file descriptor")
    for name, args in [("the report", ["--backtest", market]), ("--json", ["--backtest", "--json", market])]:
        with tempfile.TemporaryFile() as out:
            one_line(f"{name} over a file-size limit", run(args, stdout=out, limit_bytes=4096), 3,
                     "standard output cannot be written: File too large")


def check_nothing_forges_a_line(folder):
    forged = "A\n的中\t999\t999\t100.0%"
    escape = "\x1b]0;owned\x07\x1b[2J"
    long_code = "7" * 1000000
    market = os.path.join(folder, "market\n的中\t1.csv")
    write_prices(market, codes=[forged, escape, "7203"])
    with open(market, "a", encoding="utf-8") as file:
        file.write(f"2001-01-01,{long_code},1,1\n2001-01-01,\"B\nC\",1,1\n")
    result = run(["--backtest", market])
    check(result.returncode == 3, f"forged codes: exit status {result.returncode}")
    out = result.stdout.decode()
    for line in out.splitlines():
        check(line.startswith(LABELS), f"a report line that is no report line: {line!r}")
        if line.startswith("的中\t"):
            check(line.count("\t") == 3, f"a forged 的中 line: {line!r}")
    check(out.count("ファイル\t") == 3, f"{out.count('ファイル')} ファイル lines for 3 stocks")
    err = result.stderr.decode()
    check(err.count("\n") == 2, f"two faulty codes, not two lines: {err!r}")
    check(max(len(line) for line in err.splitlines()) < 300, "an error line is too long")
    check("\\n的中\\t999" in out and "B\\nC" in err, "a code's line break is not shown as \\n")
    for stream in (result.stdout, result.stderr):
        check(b"\x1b" not in stream and b"\x07" not in stream, "a terminal escape reached the output raw")
    # JSON keeps codes whole.
    document = json.loads(run(["--backtest", "--json", market]).stdout)
    check({report["code"] for report in document["reports"]} == {forged, escape, "7203"},
          "JSON does not keep the codes whole")


def check_pictures_are_xml(folder):
    codes = ["\x01", "\x1b[31m", "a\x00b", "\ufffe", "<&>\"'", "7203"]
    market = os.fsencode(os.path.join(folder, "market")) + b"\xff\xfe.csv"
    write_prices(os.fsdecode(market), codes=codes)
    single = os.fsencode(folder) + b"/\xc3\x28single.csv"
    write_prices(os.fsdecode(single))
    for name, inputs in [("many stocks", [market]), ("one stock", [single])]:
        result, svg = chart_of(folder, map(os.fsdecode, inputs))
        check(result.returncode == 0, f"{name}: exit status {result.returncode}: {result.stderr!r}")
        well_formed(name, svg)


def check_extreme_closes_agree(folder):
    extreme = os.path.join(folder, "extreme.csv")
    closes = ["1e-300", "1e300", "-1e308", "1e308", "1.5e-300", "1e307", "2e-300", "1.7e308"] * 3
    with open(extreme, "w") as file:
        file.write("Date,Close,Volume\n")
        file.writelines(f"{d},{c},{v}\n" for (d, _, v), c in zip(rows(len(closes)), closes))
    text = run(["--backtest", extreme]).stdout.decode()
    report = json.loads(run(["--backtest", "--json", extreme]).stdout)["reports"][0]
    move = next(line for line in text.splitlines() if line.startswith("値動き")).split("\t")[1:]
    check("inf" not in text and "nan" not in text, f"a figure that cannot be computed: {text!r}")
    for shown, key in zip(move, ["mean_move_after_no_change", "mean_move_after_other"]):
        check((shown == "-") == (report[key] is None), f"値動き {shown} where the JSON says {report[key]}")
    svg = chart_of(folder, [extreme])[1]
    root = well_formed("extreme closes", svg)
    for text_element in [] if root is None else root.iter("{http://www.w3.org/2000/svg}text"):
        label = text_element.text or ""
        check(len(label) <= 12 or not re.fullmatch(r"[-+0-9.e]+", label), f"an axis label of {len(label)}: {label}")
    numbers = re.findall(rb'(?:points|x|y|cx|cy|x1|x2|y1|y2)="([^"]*)"', svg)
    check(not any(re.search(rb"nan|inf", value) for value in numbers), "the picture holds a number that is not finite")


with tempfile.TemporaryDirectory() as folder:
    for check_part in (check_chart_never_replaces_what_is_read, check_chart_written_whole_or_not_at_all,
                       check_chart_goes_where_it_is_asked, check_every_write_is_checked, check_nothing_forges_a_line, check_pictures_are_xml,
                       check_extreme_closes_agree):
        part = os.path.join(folder, check_part.__name__)
        os.mkdir(part)
        check_part(part)

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("the picture replaces nothing read and is written whole, streams into a FIFO or device, keeps its owner and "
      "leaves nothing behind; every failed write is exit status 3 and one line; "
      "no name forges a line or spoils the XML; extreme closes agree in text, JSON and picture")
