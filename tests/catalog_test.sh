#!/usr/bin/env bash
# The Japanese catalog is well-formed, holds every message the programs can
# say, and no message they no longer say.
set -euo pipefail
source_dir=$1
cd "$source_dir"
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
mapfile -t sources < <(find app counting price_files reports files messages forecast main_window main_window_qt main_window_win32 \
    -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Msg --keyword=Phrase --no-wrap \
    --add-location=file -o "$pot" "${sources[@]}"
msgfmt --check --check-accelerators -o /dev/null po/ja.po
# Every message the sources hold has a translation...
msgcmp po/ja.po "$pot"
# ...and every translation a message in the sources.
msgcmp "$pot" po/ja.po --use-untranslated
echo "po/ja.po: complete"
