#!/usr/bin/env bash
# Weighs ヨツバネ on a clean Debian 12 (minbase, made with debootstrap in a
# folder of its own): what each of the README's two set-up commands would
# install (packages, download, disk), and each of the three Debian packages
# installed alone with apt, which pulls its dependencies from Debian; each
# package is then tried inside its system. Needs root, the set-up
# (./scripts/setup.sh --tests) and Debian's mirror; takes minutes, so it is
# not one of the tests. Usage: scripts/clean-system-test.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-$(mktemp -d /var/tmp/yotsubane-clean.XXXXXX)}
mirror=http://deb.debian.org/debian
started=$SECONDS

rm -rf build/package
cpack --config build/CPackConfig.cmake -G DEB -B build/package >/dev/null 2>&1
version=$(dpkg-deb -f build/package/yotsubane_*_amd64.deb Version)

mounted=()
unmount_all() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || true; done
    mounted=()
}
trap unmount_all EXIT
mount_system() {
    for fs in proc sys dev dev/pts; do
        mount --bind "/$fs" "$1/$fs"
        mounted+=("$1/$fs")
    done
}
inside() {
    local root=$1
    shift
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}
used() { du -sxk "$1" | cut -f1; }
field() { grep -oP "$1" <<<"$2" || echo "?"; }

base=$work/base
echo "debootstrap into $base"
mkdir -p "$base"
debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
cp /etc/resolv.conf "$base/etc/resolv.conf"
mount_system "$base"
inside "$base" apt-get update -qq
# What the set-up would install there: apt says, and installs nothing.
for command in "./scripts/setup.sh" "./scripts/setup.sh --tests"; do
    read -ra options <<<"${command#./scripts/setup.sh}"
    mapfile -t wanted < <(./scripts/setup.sh --list "${options[@]}")
    answer=$(inside "$base" apt-get install --no-install-recommends --assume-no "${wanted[@]}" 2>&1 || true)
    echo "$command: $(field '\d+(?= newly installed)' "$answer") packages," \
         "$(field '(?<=Need to get ).*?(?= of archives)' "$answer") to download," \
         "$(field '(?<=After this operation, ).*?(?= of additional)' "$answer") on disk"
done
unmount_all

# The publisher's host is made this machine, so that the panel asks
# nothing of any other.
host=$(dpkg-deb -f build/package/yotsubane_*_amd64.deb Homepage | cut -d/ -f3)
# The window on Qt's offscreen platform for 10 s; as root the web engine
# needs its sandbox turned off. Its standard error goes to $2.
window_stays_up() {
    local root=$1 log=$2 window
    chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
        QTWEBENGINE_DISABLE_SANDBOX=1 yotsubane >"$log" 2>&1 &
    window=$!
    sleep 10
    kill -0 "$window" 2>/dev/null || { echo "the window program ended:"; cat "$log"; return 1; }
    kill -TERM "$window"
    wait "$window" || true
    sleep 1
    for process in /proc/[0-9]*; do
        if [[ $(readlink "$process/root" 2>/dev/null) == "$root" ]]; then
            echo "still running after the close: $(tr '\0' ' ' <"$process/cmdline")"
            return 1
        fi
    done
}

for package in yotsubane-forecast yotsubane yotsubane-panel; do
    root=$work/$package
    cp -a "$base" "$root"
    mount_system "$root"
    echo "127.0.0.1 $host" >>"$root/etc/hosts"
    deb=${package}_${version}_amd64.deb
    cp "build/package/$deb" "$root/tmp/"
    before=$(used "$root")
    # The panel's package depends on the window's, which apt takes from the
    # same folder.
    debs=("/tmp/$deb")
    if [[ $package == yotsubane-panel ]]; then
        cp "build/package/yotsubane_${version}_amd64.deb" "$root/tmp/"
        debs+=("/tmp/yotsubane_${version}_amd64.deb")
    fi
    output=$(inside "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        "${debs[@]}" 2>&1) || { tail -20 <<<"$output"; exit 1; }
    after=$(used "$root")
    echo "$package alone: $(field '\d+(?= newly installed)' "$output") packages," \
         "$(field '(?<=Need to get ).*?(?= of archives)' "$output") downloaded," \
         "$(awk "BEGIN { printf \"%.1f\", ($after - $before) / 1024 }") MiB on disk"
    case $package in
    yotsubane-forecast)
        expected=$'120\t3000\t110\t2000\t100\t1000\n明日は下げる確率が高いでしょう'
        got=$(inside "$root" yotsubane-forecast 120 3000 110 2000 100 1000)
        [[ $got == "$expected" ]] || { echo "yotsubane-forecast said: $got"; exit 1; }
        inside "$root" dpkg -s libqt6core6 >/dev/null 2>&1 && { echo "the command line brought Qt"; exit 1; }
        echo "  the worked example's answer, with no Qt installed"
        ;;
    yotsubane)
        window_stays_up "$root" "$work/$package.log"
        inside "$root" dpkg -s libqt6webenginecore6 >/dev/null 2>&1 && { echo "the window brought the web engine"; exit 1; }
        grep -q 'yotsubane-panel.so' "$work/$package.log" ||
            { echo "no word of the missing panel:"; cat "$work/$package.log"; exit 1; }
        echo "  stayed up 10 s until it was closed, the panel empty, with no web engine installed"
        ;;
    yotsubane-panel)
        window_stays_up "$root" "$work/$package.log"
        if grep -q 'yotsubane-panel.so' "$work/$package.log"; then
            echo "the panel did not load:"; cat "$work/$package.log"; exit 1
        fi
        echo "  the window with its panel stayed up 10 s until it was closed"
        ;;
    esac
    unmount_all
done
echo "$((SECONDS - started)) s in all; the systems stay in $work (rm -rf it when done)"
