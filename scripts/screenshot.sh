#!/usr/bin/env bash
# Takes docs/screenshot.png: the window after a forecast on a worked example,
# with a local advertisement page in the panel; and docs/screenshot-record.png:
# the window after reading Microsoft's daily prices (r-cran-timeseries), with
# the verdict's tool tip and its record; and docs/screenshot-list.png: the
# list of a folder of exports with the chosen stock's picture. Run
# ./scripts/setup.sh --tests first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target screenshot
run() { QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QTWEBENGINE_DISABLE_SANDBOX=1 ./build/tests/screenshot "$@"; }
run docs/screenshot.png
echo "wrote docs/screenshot.png"
run docs/screenshot-record.png /usr/lib/R/site-library/timeSeries/extdata/msft.csv
echo "wrote docs/screenshot-record.png"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# Four stocks' exports of two years, as a user keeps them, one of them
# split 1:5 in April 2024: the list, and the first stock's picture under it.
/usr/bin/python3 - "$folder" <<'PY'
import datetime, os, random, sys
rng = random.Random(7203)
split_day = datetime.date(2024, 4, 1)
for name, close, split in [("トヨタ自動車（7203）", 2600, 5), ("ソニーグループ（6758）", 3100, 1),
                           ("任天堂（7974）", 8600, 1), ("三菱UFJ（8306）", 1700, 1)]:
    with open(os.path.join(sys.argv[1], name + ".csv"), "w", encoding="utf-8") as out:
        out.write("日付,終値,出来高\n")
        day = datetime.date(2023, 1, 4)
        while day <= datetime.date(2024, 12, 27):
            if day.weekday() < 5:
                close *= 1 + rng.gauss(0.0004, 0.014)
                ratio = split if day < split_day else 1
                out.write(f"{day.isoformat()},{close * ratio:.0f},{rng.randint(800000, 1600000) // ratio}\n")
            day += datetime.timedelta(days=1)
PY
run "$(mktemp --suffix=.png)" "$folder" docs/screenshot-list.png
echo "wrote docs/screenshot-list.png"
