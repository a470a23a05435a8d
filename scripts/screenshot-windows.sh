#!/usr/bin/env bash
# Takes docs/screenshot-windows.png: the released Windows program's client
# area under Wine on a virtual X display, after a forecast on a worked
# example; and docs/screenshot-windows-list.png: the list the program opens
# beside it for a folder of exports, its first stock chosen and drawn. Wine's
# own fonts have no Japanese, so the picture is taken with IPA P Gothic in
# their place. Run ./scripts/setup.sh --tests and ./scripts/release.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX=$(mktemp -d) WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all LC_ALL=C.UTF-8
picture=$(mktemp --suffix=.bmp)
trap 'wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX" "$picture"' EXIT
for font in Tahoma "MS Shell Dlg" "ＭＳ Ｐゴシック"; do
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d IPAPGothic /f >/dev/null 2>&1
done
wineserver -w  # the window must start a Wine session of its own on the display below
# Wine's helpers lose the display as xvfb-run ends, which it reports as a
# failure: the picture itself says whether the test took it.
YOTSUBANE_PROGRAM=build-release/windows/windows/ヨツバネ0_1.exe YOTSUBANE_SCREENSHOT=$picture \
    xvfb-run -a /usr/lib/wine/wine64 build-windows/windows/form1_window_test.exe \
    --gtest_filter='Program.Screenshot*' >/dev/null 2>&1 || true
[[ -s $picture ]] || { echo "no picture was taken"; exit 1; }
python3 scripts/bmp_to_png.py "$picture" docs/screenshot-windows.png
echo "wrote docs/screenshot-windows.png"
rm -f "$picture"
YOTSUBANE_PROGRAM=build-release/windows/windows/ヨツバネ0_1.exe YOTSUBANE_LIST_SCREENSHOT=$picture \
    xvfb-run -a /usr/lib/wine/wine64 build-windows/windows/form1_window_test.exe \
    --gtest_filter='ProgramGivenAFolder.*' >/dev/null 2>&1 || true
[[ -s $picture ]] || { echo "no picture of the list was taken"; exit 1; }
python3 scripts/bmp_to_png.py "$picture" docs/screenshot-windows-list.png
echo "wrote docs/screenshot-windows-list.png"
