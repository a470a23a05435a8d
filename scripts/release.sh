#!/usr/bin/env bash
# Builds a release into dist/: the three Debian packages, the Windows installer and
# the portable zip, beside their SHA256SUMS. The same commit gives the same
# bytes in any folder at any time: every time stamp is the last commit's
# (SOURCE_DATE_EPOCH, unless it is already set) and no build path remains.
# Run ./scripts/setup.sh --tests first.
set -euo pipefail
cd "$(dirname "$0")/.."
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
# Tools that read the locale or the time zone write the same either way.
export LC_ALL=C.UTF-8 TZ=UTC

linux=build-release/linux windows=build-release/windows
rm -rf build-release dist
cmake -S . -B "$linux" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DYOTSUBANE_TESTS=OFF >/dev/null
cmake --build "$linux" -j2 >/dev/null
cmake -S . -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DYOTSUBANE_TESTS=OFF >/dev/null
cmake --build "$windows" -j2 >/dev/null
cpack --config "$linux/CPackConfig.cmake" -G DEB -B "$linux/package" >/dev/null

mkdir dist
cp "$linux"/package/yotsubane*.deb "$windows"/yotsubane-*-setup.exe "$windows"/yotsubane-*-win64.zip dist/
(cd dist && sha256sum -- * >SHA256SUMS)
cat dist/SHA256SUMS
