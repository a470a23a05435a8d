#!/usr/bin/python3
"""The window reads price files, used through AT-SPI as a screen reader
would: `yotsubane FILE` with a single stock's file, a market file and a
folder of a user's files (the list, a table whose headers name its columns,
and under it the chosen stock's picture; choosing from it by the keyboard is
stock_list_test's, as this display's
synthesized keys reach no window), and a broken file. The six entries must be the
file's last three days as yotsubane-forecast rewrites them, the verdict
yotsubane-forecast --backtest's 最新の予想, the record in the verdict's
description its figures, the title the file and its last day, the list's
rows yotsubane-forecast --list's lines (a broken file one of them), and the broken file's fault the
command line's, in a message box that leaves the window as it was. A FIFO
nobody writes to neither freezes the window nor keeps a close from ending
it.

Run inside a private D-Bus session on an X display:
usage: price_file_window_test.py YOTSUBANE YOTSUBANE_FORECAST MSFT_CSV"""

import os
import shutil
import subprocess
import sys
import tempfile

import pyatspi

from at_spi import application, nodes, press, text_of, wait_for

window_program, forecast_program, msft = sys.argv[1:4]
SETTINGS = tempfile.mkdtemp(prefix="yotsubane-window-test-")
PROMPT = "終値と出来高を入力し、予測ボタンを押してください"
BOXES = ["今日の終値", "今日の出来高", "昨日の終値", "昨日の出来高", "一昨日の終値", "一昨日の出来高"]


def command_line(*args):
    return subprocess.run([forecast_program, *args], capture_output=True, text=True,
                          env=dict(os.environ, LANG="ja_JP.UTF-8")).stdout


def expected_entries(days):
    """The six entries of the last three days (newest first), as the command line rewrites them."""
    cells = []
    for close, volume in days:
        cells += [close, volume]
    return command_line(*cells).splitlines()[0].split("\t")


def report_lines(path):
    """yotsubane-forecast --backtest's lines, by their label."""
    return {line.split("\t")[0]: line.split("\t") for line in command_line("--backtest", path).splitlines()}


def percent(part, whole):
    return "-" if whole == 0 else f"{100 * part / whole:.1f}%"


def expected_record(path, report, about):
    """This verdict's own hits first, then all forecasts', named as such."""
    latest = report["最新の予想"]
    row = report[latest[2]]
    rose, fell = int(row[2]), int(row[3])
    hits = rose if "上" in latest[2] else fell
    lines = [f"この予想の的中：{hits}/{rose + fell}（{percent(hits, rose + fell)}）" if "変化" not in latest[2]
             else "この予想の的中：上げ下げを言わない予想なので、的中は数えません",
             f"この予想：{row[1]}回（翌日 上昇 {row[2]}、下落 {row[3]}、変わらず {row[4]}）"]
    for label, shown in (("的中", "すべての予想の的中"), ("常に上げ", "常に上げ"), ("前日と同じ向き", "前日と同じ向き")):
        line = report[label]
        lines.append(f"{shown}：{line[1]}/{line[2]}（{line[3]}）")
    lines.append(f"見立て：{report['見立て'][1]}")
    lines += [f"ファイル：{os.path.basename(path)}" + (f"（{about}）" if about else ""), f"最新の日：{latest[1]}"]
    return "\n".join(lines)


CAPTION = "株価予想ソフト　ヨツバネ　Ver0.11"
COLUMNS = ["コード", "銘柄名", "最新の日", "終値", "明日の予想", "この予想の回数", "この予想の的中", "的中率", "見立て",
           "ファイル"]


class Window:
    def __init__(self, *paths, settings=None):
        # The panel asks for the publisher's page through a proxy that is a
        # closed port here, so that nothing leaves this machine. What the
        # window remembers goes to `settings`, or to a folder of its own:
        # never the user's, nor another test's.
        settings = settings or tempfile.mkdtemp(prefix="settings-", dir=SETTINGS)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", LANG="ja_JP.UTF-8",
                   QTWEBENGINE_CHROMIUM_FLAGS="--proxy-server=127.0.0.1:9", XDG_CONFIG_HOME=settings)
        self.process = subprocess.Popen([window_program, *paths], env=env, stderr=subprocess.DEVNULL)
        self.app = wait_for("the window on the accessibility bus", lambda: application(self.process.pid))

    def frame(self, title_start):
        return next((n for n in self.app if n is not None and n.name.startswith(title_start)), None)

    def table(self):
        return next((n for n in nodes(self.app) if n.getRole() == pyatspi.ROLE_TABLE and n.name == "銘柄の一覧"),
                    None)

    def boxes(self):
        found = {n.name: n for n in nodes(self.app) if n.getRole() == pyatspi.ROLE_TEXT}
        return [found[name] for name in BOXES] if set(BOXES) <= set(found) else None

    def verdict_line(self):
        labels = [n for n in nodes(self.app) if n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith("明日")]
        return labels[0] if labels else None

    def dialog(self, title):
        roles = (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)
        return next((n for n in nodes(self.app) if n.getRole() in roles and n.name == title), None)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def check_stock(window, path, days, about, report):
    verdict = wait_for("the verdict", window.verdict_line)
    entries = [text_of(box) for box in window.boxes()]
    assert entries == expected_entries(days), (entries, expected_entries(days))
    assert verdict.name == report["最新の予想"][2], (verdict.name, report["最新の予想"])
    record = expected_record(path, report, about)
    assert verdict.description.endswith("\n\n" + record), (verdict.description, record)


STALE = "この予想は入力を変える前の値のものです。予測ボタンを押すと今の値で予想します"


def single_stock():
    rows = open(msft, encoding="utf-8").read().splitlines()[1:]
    days = [(row.split(";")[4], row.split(";")[5]) for row in reversed(rows[-3:])]
    window = Window(msft)
    try:
        check_stock(window, msft, days, "", report_lines(msft))
        assert window.frame(os.path.basename(msft) + " "), [n.name for n in window.app]
        # A box changed: the verdict is the old values', and says so in place of the file's record.
        verdict = window.verdict_line()
        window.boxes()[0].queryEditableText().setTextContents("120")
        wait_for("the verdict said to be the old values'", lambda: verdict.description == STALE, seconds=5)
        button = next(n for n in nodes(window.app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "予測")
        press(button)
        wait_for("the verdict of the new values", lambda: window.verdict_line() is not None
                 and window.verdict_line().description not in (STALE, "") and "ファイル：" not in
                 window.verdict_line().description, seconds=5)
    finally:
        window.close()


def market(folder):
    path = os.path.join(folder, "全銘柄.csv")
    rows = ["コード,銘柄名,日付,終値,出来高"]
    closes = {"9984": [100, 101, 99, 102, 103, 101], "1301": [50, 52, 51, 49, 50, 53], "7203": [10, 12, 11, 13, 12, 14]}
    for day in range(6):
        for code, name in (("9984", "ソフトバンクG"), ("1301", "極洋"), ("7203", "トヨタ自動車")):
            rows.append(f"{code},{name},2024-01-{day + 4:02d},{closes[code][day]},{1000 + 10 * day}")
    with open(path, "w", encoding="utf-8") as file:
        file.write("\n".join(rows) + "\n")
    window = Window(path)
    try:
        table = wait_for("the list", lambda: (lambda t: t if t and t.queryTable().nRows == 3 else None)(window.table()))
        cells = table_cells(table)
        assert [row[:2] for row in cells] == [["9984", "ソフトバンクG"], ["1301", "極洋"], ["7203", "トヨタ自動車"]], cells
        assert cells == list_lines(path), (cells, list_lines(path))
    finally:
        window.close()


def table_cells(table):
    """The table's rows as a screen reader reads them, after checking that
    its column headers name the columns."""
    grid = table.queryTable()
    headers = [grid.getColumnHeader(column).name for column in range(grid.nColumns)]
    assert headers == COLUMNS, headers
    return [[grid.getAccessibleAt(row, column).name for column in range(grid.nColumns)] for row in range(grid.nRows)]


def list_lines(*paths):
    """yotsubane-forecast --list's rows, the file column by the file's name as the list shows it."""
    lines = [line.split("\t") for line in command_line("--list", *paths).splitlines()[1:]]
    return [line[:9] + [os.path.basename(line[9])] for line in lines]


def folder_of_files(folder):
    """A folder of a user's exports, as dropped on the window or named on its command line."""
    stocks = os.path.join(folder, "株価 データ")
    os.makedirs(stocks)
    for name, closes in (("トヨタ（7203）.csv", [10, 12, 11, 13, 12, 14]), ("ソニー（6758）.csv", [50, 52, 51, 49, 50, 53])):
        with open(os.path.join(stocks, name), "w", encoding="utf-8") as file:
            file.write("日付,終値,出来高\n" + "".join(f"2024-01-{4 + day:02d},{close},{1000 + 10 * day}\n"
                                                  for day, close in enumerate(closes)))
    with open(os.path.join(stocks, "壊れた.csv"), "w", encoding="utf-8") as file:
        file.write("Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,x,2\n")
    window = Window(stocks)
    try:
        table = wait_for("the list", lambda: (lambda t: t if t and t.queryTable().nRows == 3 else None)(window.table()))
        cells = table_cells(table)
        expected = list_lines(stocks)
        assert cells[:2] == expected, (cells, expected)
        # The broken file is a row apart, not a dialog: 読めないファイル where
        # the verdicts stand, and the command line's reason where 見立て stands.
        assert cells[2][9] == "壊れた.csv" and cells[2][4] == "読めないファイル", cells[2]
        assert fault_line(os.path.join(stocks, "壊れた.csv")).endswith(":" + cells[2][8]), cells[2]
        assert window.dialog("株価ファイルを読めません") is None
        # Under the table, the picture of the stock the window will hold: a
        # picture to a screen reader, saying how to choose one until then.
        picture = next(n for n in nodes(window.app) if n.name == "予想の記録の図")
        assert picture.getRole() == pyatspi.ROLE_IMAGE, picture.getRoleName()
        assert picture.description.startswith("一覧の銘柄を Enter かダブルクリックで選ぶと"), picture.description
    finally:
        window.close()


def fifo_never_freezes(folder):
    """A FIFO nobody writes to froze the window for good and a close was ignored."""
    path = os.path.join(folder, "誰も書かない.csv")
    os.mkfifo(path)
    window = Window(path)
    boxes = wait_for("the boxes", window.boxes)
    boxes[0].queryEditableText().setTextContents("120")
    wait_for("the window answering", lambda: text_of(window.boxes()[0]) == "120", seconds=5)
    window.process.terminate()
    window.process.wait(timeout=2)


def report_lines_of_code(path, code):
    """The report of one code of a market file, by its labels."""
    lines = command_line("--backtest", path).split("\n合計\n")[0].split("ファイル\t")
    block = next(part for part in lines if part.split("\n")[0].split("\t")[1:2] == [code])
    return {line.split("\t")[0]: line.split("\t") for line in block.splitlines()[1:]}


def fault_line(path):
    fault = subprocess.run([forecast_program, "--backtest", path], capture_output=True, text=True,
                           env=dict(os.environ, LANG="ja_JP.UTF-8")).stderr.strip()
    return fault.removeprefix("yotsubane-forecast: ")


def broken(folder):
    path = os.path.join(folder, "壊れた.csv")
    with open(path, "w", encoding="utf-8") as file:
        file.write("Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,x,2\n2024-01-09,3,3\n2024-01-10,4,4\n")
    fault = fault_line(path)
    window = Window(path)
    try:
        box = wait_for("the message box", lambda: window.dialog("株価ファイルを読めません"))
        texts = [n.name for n in nodes(box) if n.getRole() == pyatspi.ROLE_LABEL]
        assert fault in texts, (fault, texts)
        press(next(n for n in nodes(box) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON))
        wait_for("the message box closed", lambda: window.dialog("株価ファイルを読めません") is None)
        assert all(text_of(box) == "" for box in window.boxes()), "the entries changed"
        prompt = [n for n in nodes(window.app) if n.getRole() == pyatspi.ROLE_LABEL and n.name == PROMPT]
        assert prompt, "the prompt changed"
    finally:
        window.close()


def three_days(folder):
    """A file of three trading days was refused and left the boxes empty: it
    fills them and gives the verdict, and the record says it needs four."""
    path = os.path.join(folder, "三日.csv")
    with open(path, "w", encoding="utf-8") as file:
        file.write("日付,終値,出来高\n2024/1/4,95,1200\n2024/1/5,100,1000\n2024/1/9,90,800\n")
    days = [("90", "800"), ("100", "1000"), ("95", "1200")]
    window = Window(path)
    try:
        verdict = wait_for("the verdict", window.verdict_line)
        entries = [text_of(box) for box in window.boxes()]
        assert entries == expected_entries(days), (entries, expected_entries(days))
        cells = [cell for day in days for cell in day]
        assert verdict.name == command_line(*cells).splitlines()[1], verdict.name
        assert verdict.description.endswith("このファイルは3営業日で、予想の記録には4営業日以上要ります"), \
            verdict.description
    finally:
        window.close()


def remembered(folder):
    """After a restart the window was empty: started without arguments, it
    opens what was last opened, and a remembered file since gone is a row of
    the list that says so, not a box."""
    settings = tempfile.mkdtemp(prefix="settings-", dir=SETTINGS)
    path = os.path.join(folder, "覚えておく.csv")
    closes = [10, 12, 11, 13, 12, 14]
    with open(path, "w", encoding="utf-8") as file:
        file.write("日付,終値,出来高\n" + "".join(f"2024-01-{4 + day:02d},{close},{1000 + 10 * day}\n"
                                              for day, close in enumerate(closes)))
    days = [("14", "1050"), ("12", "1040"), ("13", "1030")]
    window = Window(path, settings=settings)
    try:
        check_stock(window, path, days, "", report_lines(path))
    finally:
        window.close()
    window = Window(settings=settings)
    try:
        check_stock(window, path, days, "", report_lines(path))
    finally:
        window.close()
    os.remove(path)
    window = Window(settings=settings)
    try:
        table = wait_for("the list", lambda: (lambda t: t if t and t.queryTable().nRows == 1 else None)(window.table()))
        cells = table_cells(table)
        assert cells[0][9] == "覚えておく.csv" and cells[0][4] == "読めないファイル", cells
        assert window.dialog("株価ファイルを読めません") is None
        assert all(text_of(box) == "" for box in window.boxes()), "the entries changed"
    finally:
        window.close()


def main():
    with tempfile.TemporaryDirectory() as folder:
        remembered(folder)
        single_stock()
        market(folder)
        folder_of_files(folder)
        broken(folder)
        three_days(folder)
        fifo_never_freezes(folder)
    shutil.rmtree(SETTINGS)
    print("price files: read into the window through AT-SPI")


if __name__ == "__main__":
    main()
