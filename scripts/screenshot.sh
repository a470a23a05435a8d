#!/usr/bin/env bash
# Takes docs/screenshot.png: the window after a forecast on a worked example,
# with a local advertisement page in the panel; and docs/screenshot-record.png:
# the window after reading Microsoft's daily prices (r-cran-timeseries), with
# the verdict's tool tip and its record. Run ./scripts/setup.sh --tests first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target screenshot
run() { QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QTWEBENGINE_DISABLE_SANDBOX=1 ./build/tests/screenshot "$@"; }
run docs/screenshot.png
echo "wrote docs/screenshot.png"
run docs/screenshot-record.png /usr/lib/R/site-library/timeSeries/extdata/msft.csv
echo "wrote docs/screenshot-record.png"
