#!/usr/bin/env bash
# Builds the Debian package from the build tree with cpack, then checks it:
# its control fields and files with dpkg-deb, and lintian: no error, and no
# warning but the ones docs/packages.md names.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb=$out/yotsubane_0.01.0001-1_amd64.deb
[[ -f $deb ]] || { echo "no package: $(ls "$out")"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
# Each control field against a pattern, saying which failed and what it
# holds. No pipeline: under pipefail, grep -q can end its writer with
# SIGPIPE, and the script with it, without a word.
expect_field() {
    local value
    value=$(field "$1")
    # shellcheck disable=SC2053
    [[ $value == $2 ]] || { echo "control field $1 is \"$value\", not $2"; exit 1; }
}
expect_field Package yotsubane
expect_field Version 0.01.0001-1
expect_field Architecture amd64
expect_field Section misc
expect_field Priority optional
expect_field Maintainer '*<*@*>'
expect_field Description '*株価*'
expect_field Description '*share price*'
depends=$(field Depends)
for needed in libqt6widgets6 libqt6webenginewidgets6 libqt6webenginecore6-bin qt6-qpa-plugins \
              fonts-ipafont-gothic libc6 libstdc++6; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || { echo "Depends lacks $needed: $depends"; exit 1; }
done

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for wanted in ./usr/bin/yotsubane ./usr/bin/yotsubane-forecast \
              ./usr/lib/$multiarch/yotsubane/yotsubane-panel.so \
              ./usr/share/applications/example.yotsubane.Yotsubane.desktop \
              ./usr/share/metainfo/example.yotsubane.Yotsubane.metainfo.xml \
              ./usr/share/icons/hicolor/32x32/apps/example.yotsubane.Yotsubane.png \
              ./usr/share/icons/hicolor/scalable/apps/example.yotsubane.Yotsubane.svg \
              ./usr/share/man/man1/yotsubane.1.gz ./usr/share/man/man1/yotsubane-forecast.1.gz \
              ./usr/share/man/ja/man1/yotsubane.1.gz ./usr/share/man/ja/man1/yotsubane-forecast.1.gz \
              ./usr/share/doc/yotsubane/copyright ./usr/share/doc/yotsubane/changelog.Debian.gz; do
    grep -qxF "$wanted" <<<"$files" || { echo "not in the package: $wanted"; exit 1; }
done

report=$(lintian "$deb" 2>/dev/null || true)
errors=$(grep '^E:' <<<"$report" || true)
[[ -z $errors ]] || { echo "lintian errors:"; echo "$errors"; exit 1; }
# Named in docs/packages.md with the reason each stays.
unexplained=$(grep '^W:' <<<"$report" | grep -v ' initial-upload-closes-no-bugs ' || true)
[[ -z $unexplained ]] || { echo "lintian warnings docs/packages.md does not name:"; echo "$unexplained"; exit 1; }
echo "package built and checked: $(basename "$deb")"
