#!/usr/bin/env bash
# The locales the Windows tests run Wine in. Without one, Wine cannot map a
# file name beyond ASCII and those tests fail on names; this says instead
# which locale is missing, and the Windows tests do not run.
# usage: locales_test.sh LOCALE...   (en_US, ja_JP: their UTF-8 forms)
set -uo pipefail
available=$(locale -a)
missing=()
for wanted in "$@"; do
    grep -qix "$wanted.utf8" <<<"$available" || missing+=("$wanted.UTF-8")
done
if ((${#missing[@]})); then
    echo "the locale ${missing[*]} is missing: enable it in /etc/locale.gen and run locale-gen" \
         "(./scripts/setup.sh --tests does both)" >&2
    exit 1
fi
