#!/usr/bin/env bash
# Builds the three Debian packages from the build tree with cpack, then checks
# each: its control fields and files with dpkg-deb, and lintian: no error,
# and no warning but the ones docs/packages.md names. The command line must
# not pull in Qt, nor the window the web engine.
# Usage: package_test.sh BUILD_DIR VERSION_TEXT
set -euo pipefail
build=$1
version=$2-1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
id=example.yotsubane.Yotsubane

# Each control field against a pattern, saying which failed and what it
# holds. No pipeline: under pipefail, grep -q can end its writer with
# SIGPIPE, and the script with it, without a word.
expect_field() {
    local value
    value=$(dpkg-deb -f "$deb" "$1")
    # shellcheck disable=SC2053
    [[ $value == $2 ]] || { echo "$package: control field $1 is \"$value\", not $2"; exit 1; }
}
# A relation field names each of the needed packages and none of the unwanted.
expect_relations() {
    local field=$1 value
    shift
    value=$(dpkg-deb -f "$deb" "$field")
    for name in "$@"; do
        if [[ $name == !* ]]; then
            [[ ", $value," != *", ${name#!}"[\ ,]* ]] || { echo "$package: $field names ${name#!}: $value"; exit 1; }
        else
            [[ ", $value," == *", $name"[\ ,]* ]] || { echo "$package: $field lacks $name: $value"; exit 1; }
        fi
    done
}
expect_files() {
    local files
    files=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for wanted in "$@" ./usr/share/doc/$package/copyright ./usr/share/doc/$package/changelog.Debian.gz; do
        grep -qxF "$wanted" <<<"$files" || { echo "not in $package: $wanted"; exit 1; }
    done
}
check_lintian() {
    local report errors unexplained
    report=$(lintian "$deb" 2>/dev/null || true)
    errors=$(grep '^E:' <<<"$report" || true)
    [[ -z $errors ]] || { echo "lintian errors:"; echo "$errors"; exit 1; }
    # Named in docs/packages.md with the reason each stays.
    unexplained=$(grep '^W:' <<<"$report" | grep -v ' initial-upload-closes-no-bugs ' || true)
    [[ -z $unexplained ]] || { echo "lintian warnings docs/packages.md does not name:"; echo "$unexplained"; exit 1; }
}

for package in yotsubane-forecast yotsubane yotsubane-panel; do
    deb=$out/${package}_${version}_amd64.deb
    [[ -f $deb ]] || { echo "no $package package: $(ls "$out")"; exit 1; }
    expect_field Package "$package"
    expect_field Version "$version"
    expect_field Architecture amd64
    expect_field Priority optional
    expect_field Maintainer '*<*@*>'
    expect_field Description '*株価*'
    expect_field Description '*share price*'
    case $package in
    yotsubane-forecast)
        expect_field Section utils
        expect_relations Depends libc6 libstdc++6 '!libqt6core6' '!libqt6widgets6' '!qt6-qpa-plugins'
        expect_files ./usr/bin/yotsubane-forecast \
            ./usr/share/man/man1/yotsubane-forecast.1.gz ./usr/share/man/ja/man1/yotsubane-forecast.1.gz
        ;;
    yotsubane)
        expect_field Section misc
        expect_relations Depends libqt6widgets6 qt6-qpa-plugins fonts-ipafont-gothic libc6 libstdc++6 \
            '!libqt6webenginecore6' '!libqt6webenginewidgets6' '!yotsubane-panel'
        expect_relations Recommends yotsubane-panel yotsubane-forecast
        expect_field Recommends "*yotsubane-panel (= $version)*"
        expect_files ./usr/bin/yotsubane \
            ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
            ./usr/share/icons/hicolor/32x32/apps/$id.png ./usr/share/icons/hicolor/scalable/apps/$id.svg \
            ./usr/share/man/man1/yotsubane.1.gz ./usr/share/man/ja/man1/yotsubane.1.gz
        ;;
    yotsubane-panel)
        expect_field Section misc
        expect_relations Depends libqt6webenginewidgets6 libqt6webenginecore6-bin
        expect_field Depends "yotsubane (= $version)*"
        expect_files ./usr/lib/$multiarch/yotsubane/yotsubane-panel.so
        ;;
    esac
    check_lintian
    echo "package built and checked: $(basename "$deb")"
done
