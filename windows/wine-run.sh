#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix of its own, made for this
# run and removed after it. Wine is kept from offering to download Mono or
# Gecko, so the web browser control has no engine here.
set -uo pipefail
prefix=$(mktemp -d)
export WINEPREFIX=$prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$prefix"
}
trap cleanup EXIT
/usr/lib/wine/wine64 "$@"
