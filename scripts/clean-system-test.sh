#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 (minbase, made with
# debootstrap in a folder of its own) with apt, so that apt pulls every
# dependency from Debian's packages, then tries both programs inside it.
# Needs root, the set-up (./scripts/setup.sh --tests) and Debian's mirror; takes
# minutes, so it is not one of the tests. Usage: scripts/clean-system-test.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-$(mktemp -d /var/tmp/yotsubane-clean.XXXXXX)}
mirror=http://deb.debian.org/debian
started=$SECONDS

cpack --config build/CPackConfig.cmake -G DEB -B build/package >/dev/null
deb=build/package/yotsubane_0.01.0001-1_amd64.deb

mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || true; done
}
trap cleanup EXIT

echo "debootstrap into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -20 "$root.debootstrap.log"; exit 1; }
for fs in proc sys dev dev/pts; do
    mount --bind "/$fs" "$root/$fs"
    mounted+=("$root/$fs")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"

inside() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
used_before=$(du -sxk "$root" | cut -f1)
inside apt-get update -qq
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "/tmp/$(basename "$deb")" >"$root.apt.log" 2>&1 || { tail -20 "$root.apt.log"; exit 1; }
used_after=$(du -sxk "$root" | cut -f1)

expected=$'120\t3000\t110\t2000\t100\t1000\n明日は下げる確率が高いでしょう'
got=$(inside yotsubane-forecast 120 3000 110 2000 100 1000)
[[ $got == "$expected" ]] || { echo "yotsubane-forecast said: $got"; exit 1; }
echo "yotsubane-forecast: the worked example's answer"

# The window on Qt's offscreen platform; as root the web engine needs its
# sandbox turned off. The publisher's host is made this machine, so that the
# advertisement panel asks nothing of any other.
host=$(grep -o 'Homepage: http://[^/]*' <(dpkg-deb -f "$deb") | cut -d/ -f3)
echo "127.0.0.1 $host" >>"$root/etc/hosts"
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    QTWEBENGINE_DISABLE_SANDBOX=1 yotsubane >"$root.window.log" 2>&1 &
window=$!
sleep 10
kill -0 "$window" 2>/dev/null || { echo "the window program ended:"; cat "$root.window.log"; exit 1; }
kill -TERM "$window"
wait "$window" || true
sleep 1
for process in /proc/[0-9]*; do
    if [[ $(readlink "$process/root" 2>/dev/null) == "$root" ]]; then
        echo "still running after the close: $(tr '\0' ' ' <"$process/cmdline")"
        exit 1
    fi
done
echo "yotsubane: stayed up 10 s until it was closed"

echo "apt installed $(((used_after - used_before) / 1024)) MiB; $((SECONDS - started)) s in all"
