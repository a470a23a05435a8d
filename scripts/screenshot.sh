#!/usr/bin/env bash
# Takes docs/screenshot.png: the window after a forecast on a worked example,
# with a local advertisement page in the panel; and docs/screenshot-record.png:
# the window after reading Microsoft's daily prices (r-cran-timeseries), with
# the verdict's tool tip and its record; and docs/screenshot-list.png: the
# list of a folder of exports. Run ./scripts/setup.sh --tests first.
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
# Four stocks' exports of a week, as a user keeps them.
while read -r name closes; do
    day=16
    { echo "日付,終値,出来高"; for close in $closes; do echo "2024-12-$day,$close,$((1000000 + day * 37000))"; day=$((day + 1)); done; } \
        > "$folder/$name.csv"
done <<'STOCKS'
トヨタ自動車（7203） 2612 2634 2598 2655 2671 2640 2689
ソニーグループ（6758） 3120 3088 3101 3150 3122 3098 3075
任天堂（7974） 8610 8702 8655 8590 8631 8720 8760
三菱UFJ（8306） 1702 1715 1698 1722 1730 1741 1738
STOCKS
run "$(mktemp --suffix=.png)" "$folder" docs/screenshot-list.png
echo "wrote docs/screenshot-list.png"
