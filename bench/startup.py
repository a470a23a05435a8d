#!/usr/bin/python3
"""Start-up, weight and closing of the window program beside a bare Qt window.

Run on an X display, for instance:  xvfb-run -a /usr/bin/python3 bench/startup.py build
Alternates the two programs, RUNS times each (RUNS=N in the environment, 10
by default; WINDOW=PATH measures another build of the window program in its
place), and reports medians of:
- first paint: from the start of the process to its window's first paint;
- page visible: from the start to the advertisement page's pixels in the panel;
- total PSS and processes: the sum over the program's process and all its
  descendants, from /proc/PID/smaps_rollup, one second after the page shows;
- closing: from the close request to the last of those processes gone.
PSS shrinks when other processes map the same libraries: run it with nothing
else of Qt's running.

With --soak SECONDS (600 for the figures in docs/performance.md) it instead leaves the
window open that long on a page that animates (a CSS animation and a script
timer every 250 ms), samples the total PSS every 30 s, and reports the first
and the last sample and the peak.
"""

import http.server
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RUNS = int(os.environ.get("RUNS", "10"))


STILL_PAGE = "<html><body style='background:#ff8000'><p>広告</p></body></html>"
# The centre stays #ff8000, which says that the page shows; the rest moves.
ANIMATED_PAGE = """<html><head><style>
@keyframes spin { from { transform: rotate(0deg) } to { transform: rotate(360deg) } }
#spinner { width: 40px; height: 40px; background: #004080; animation: spin 1s linear infinite }
</style></head><body style='background:#ff8000'>
<div id='spinner'></div><p id='clock'>広告</p>
<script>let n = 0; setInterval(() => { document.getElementById('clock').textContent = '広告 ' + (++n); }, 250);</script>
</body></html>"""


class Site(http.server.BaseHTTPRequestHandler):
    page = STILL_PAGE

    def do_GET(self):
        body = self.page.encode()
        self.send_response(200 if self.path == "/koukoku.html" else 404)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def parents():
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                found[int(pid)] = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            pass
    return found


def family(pid):
    parent_of = parents()
    members, frontier = [pid], [pid]
    while frontier:
        children = [p for p, parent in parent_of.items() if parent in frontier]
        members += children
        frontier = children
    return members


def pss_mib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def run(command, page):
    start = time.monotonic_ns()
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        events = {}
        wanted = {"first-paint", "page-visible"} if page else {"first-paint"}
        while not wanted <= events.keys():
            line = process.stdout.readline()
            if not line:
                sys.exit(f"{command[0]} ended early")
            word, when = line.decode().split()
            events[word] = (int(when) - start) / 1e6
        time.sleep(1)
        members = family(process.pid)
        pss = sum(map(pss_mib, members))
        closing = time.monotonic()
        process.stdin.write(b"close\n")
        process.stdin.flush()
        process.wait(10)
        while any(map(alive, members)):
            time.sleep(0.002)
        closed_ms = (time.monotonic() - closing) * 1000
        return events["first-paint"], events.get("page-visible", 0.0), pss, len(members), closed_ms
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def soak(command, seconds):
    """(first, last, peak) total PSS in MiB, sampled every 30 s over `seconds`."""
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        while b"page-visible" not in process.stdout.readline():
            if process.poll() is not None:
                sys.exit(f"{command[0]} ended early")
        samples = []
        started = time.monotonic()
        while True:
            samples.append(sum(map(pss_mib, family(process.pid))))
            print(f"  {time.monotonic() - started:5.0f} s  {samples[-1]:6.1f} MiB", flush=True)
            if time.monotonic() - started + 30 > seconds:
                break
            time.sleep(30)
        process.stdin.write(b"close\n")
        process.stdin.flush()
        process.wait(10)
        return samples[0], samples[-1], max(samples)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def main():
    arguments = sys.argv[1:]
    soak_seconds = None
    if "--soak" in arguments:
        at = arguments.index("--soak")
        soak_seconds = float(arguments[at + 1])
        del arguments[at:at + 2]
    build = arguments[0] if arguments else "build"
    if os.geteuid() == 0:
        os.environ["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    # A window program measured in place of the bench's (WINDOW=) remembers
    # what it opened: here, not in the user's settings.
    os.environ["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="yotsubane-startup-")
    if soak_seconds is not None:
        Site.page = ANIMATED_PAGE
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    root = f"http://127.0.0.1:{server.server_address[1]}/"
    window = [os.environ.get("WINDOW", f"{build}/bench/startup_window"), root]
    bare = [f"{build}/bench/bare_window"]

    if soak_seconds is not None:
        first, last, peak = soak(window, soak_seconds)
        server.shutdown()
        print(f"soak {soak_seconds:.0f} s on an animating page: total PSS first {first:.1f} MiB, "
              f"last {last:.1f} MiB, peak {peak:.1f} MiB")
        return

    results = {"yotsubane": [], "bare": []}
    for _ in range(RUNS):
        # Each program alone: the other's processes and their memory are gone.
        time.sleep(0.5)
        results["bare"].append(run(bare, page=False))
        time.sleep(0.5)
        results["yotsubane"].append(run(window, page=True))
    server.shutdown()

    y, b = ({"paint": m[0], "page": m[1], "pss": m[2], "processes": m[3], "closed": m[4]}
            for m in ([statistics.median(column) for column in zip(*results[name])]
                      for name in ("yotsubane", "bare")))
    print(f"runs: {RUNS} each, alternated; medians")
    print(f"first paint    yotsubane {y['paint']:7.1f} ms   bare window {b['paint']:7.1f} ms   "
          f"ratio {y['paint'] / b['paint']:.2f}")
    print(f"page visible   yotsubane {y['page']:7.1f} ms")
    print(f"total PSS      yotsubane {y['pss']:7.1f} MiB in {y['processes']:.0f} processes   "
          f"bare window {b['pss']:7.1f} MiB")
    print(f"closing        yotsubane {y['closed']:7.1f} ms   bare window {b['closed']:7.1f} ms")


if __name__ == "__main__":
    main()
