#!/usr/bin/python3
"""Uses the window through AT-SPI, as a screen reader would.

Run inside a private D-Bus session on an X display, with the window host
program as the only argument. Finds the six boxes by their accessible names,
fills them with a worked example, presses 予測 through the button's action,
and reads back the rewritten entries and the verdict; then opens the home
page through the link's action.
"""

import os
import subprocess
import sys

import pyatspi

import local_site
from at_spi import application, nodes, press, text_of, wait_for

PAGE = "<p>広告</p>"

TYPED = {
    "今日の終値": "90円", "今日の出来高": "800",
    "昨日の終値": " 100", "昨日の出来高": "1,000",
    "一昨日の終値": "９５", "一昨日の出来高": "1200株",
}
REWRITTEN = {
    "今日の終値": "90", "今日の出来高": "800",
    "昨日の終値": "100", "昨日の出来高": "1000",
    "一昨日の終値": "95", "一昨日の出来高": "1200",
}
VERDICT = "明日は上がる確率が高いでしょう"
PROMPT = "終値と出来高を入力し、予測ボタンを押してください"


def main():
    server, root = local_site.serve(PAGE)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    window = subprocess.Popen([sys.argv[1], root], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              env=env)
    try:
        app = wait_for("the window on the accessibility bus", lambda: application(window.pid))

        def boxes():
            found = {n.name: n for n in nodes(app) if n.getRole() == pyatspi.ROLE_TEXT}
            return found if set(TYPED) <= set(found) else None

        box = wait_for("the six boxes by name", boxes)
        labels = [n for n in nodes(app) if n.getRole() == pyatspi.ROLE_LABEL]
        verdict_line = next((n for n in labels if n.name == PROMPT), None)
        assert verdict_line is not None, "no label reads the prompt"
        link = next(n for n in nodes(app) if n.name == root)
        assert link.getRole() in (pyatspi.ROLE_LINK, pyatspi.ROLE_PUSH_BUTTON), link.getRoleName()
        assert link.description == "ホームページを開きます", link.description

        for name, text in TYPED.items():
            box[name].queryEditableText().setTextContents(text)
        wait_for("the typed texts", lambda: all(text_of(box[n]) == t for n, t in TYPED.items()))

        button = next(n for n in nodes(app)
                      if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "予測")
        press(button)

        wait_for("the verdict", lambda: verdict_line.name == VERDICT)
        for name, text in REWRITTEN.items():
            assert text_of(box[name]) == text, (name, text_of(box[name]))

        press(link)
        opened = window.stdout.readline().decode().strip()
        assert opened == f"open {root}", opened
        print("accessibility: the window was used through AT-SPI")
    finally:
        window.communicate(b"close\n", timeout=10)
        server.shutdown()


if __name__ == "__main__":
    main()
