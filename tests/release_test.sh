#!/usr/bin/env bash
# scripts/release.sh twice, on copies of the source in two folders of
# different depth, one after the other: the two dist/ folders must hold the
# same files, byte for byte, each matching its SHA256SUMS line.
# usage: release_test.sh SOURCE_DIR VERSION_TEXT
set -euo pipefail
source_dir=$1
v=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH

copy() {
    mkdir -p "$1"
    (cd "$source_dir" && git ls-files -co --exclude-standard -z | tar -c --null -T - -f - .git) | tar -x -C "$1"
}
first=$work/a second=$work/somewhere/else/b
copy "$first"
(cd "$first" && ./scripts/release.sh >/dev/null 2>&1) || { echo "the first release build failed"; exit 1; }
copy "$second"
(cd "$second" && ./scripts/release.sh >/dev/null 2>&1) || { echo "the second release build failed"; exit 1; }

expected=$(printf '%s\n' SHA256SUMS yotsubane-$v-setup.exe yotsubane-$v-win64.zip yotsubane-forecast_$v-1_amd64.deb \
    yotsubane-panel_$v-1_amd64.deb yotsubane_$v-1_amd64.deb)
[[ $(ls "$first/dist") == "$expected" ]] || { echo "dist/ holds: $(ls "$first/dist")"; exit 1; }
(cd "$first/dist" && sha256sum --quiet -c SHA256SUMS)
for file in $(ls "$first/dist"); do
    cmp "$first/dist/$file" "$second/dist/$file" || { echo "$file differs between the two builds"; exit 1; }
done
echo "two release builds gave the same bytes:"
cat "$first/dist/SHA256SUMS"
