#!/usr/bin/env bash
# Installs what ヨツバネ needs from Debian's packages, then configures and
# builds the Linux programs in ./build. With --tests, also what the tests
# need: the tools, the Windows programs in ./build-windows, and the tests,
# benchmarks and fuzzer in ./build. Safe to run again: installed packages
# are skipped.
#
# --list prints the packages it would install, one a line, and does nothing
# else: scripts/clean-system-test.sh weighs them on a fresh Debian 12.
#
# usage: setup.sh [--list] [--tests]
set -euo pipefail
cd "$(dirname "$0")/.."

tests=false list=false
for argument in "$@"; do
    case $argument in
        --tests) tests=true ;;
        --list) list=true ;;
        *) echo "usage: setup.sh [--list] [--tests]" >&2; exit 2 ;;
    esac
done

# What the programs need to be built and run.
packages=(
    cmake ninja-build g++
    qt6-base-dev qt6-webengine-dev qt6-qpa-plugins qt6-translations-l10n fonts-ipafont-gothic
    # JSON for the backtest's reports
    nlohmann-json3-dev
)
# What the tests need besides.
test_packages=(
    clang libclang-rt-14-dev
    libgtest-dev libbenchmark-dev
    # installed files, the window read through AT-SPI, and the window under X
    # (Xvfb) and Wayland (weston)
    desktop-file-utils appstream
    xvfb xauth dbus-daemon at-spi2-core python3-pyatspi
    pkg-config libxcb1-dev weston qt6-wayland
    # real daily prices for the backtest's test
    r-cran-timeseries
    # and for its pictures (scripts/backtest-pictures.sh), which a real
    # browser measures
    python-matplotlib-data chromium
    # the Debian package: its dependencies, its checks, a clean system to try
    # it in, and its manual pages rendered as man shows them
    dpkg-dev lintian debootstrap man-db groff-base
    # the message catalog checked against the sources
    gettext
    # the Windows programs, cross-built and tested under Wine, in an English
    # and a Japanese Windows, which Wine takes from the locale (locales)
    g++-mingw-w64-x86-64-posix wine wine64 python3-pefile locales
    # the Windows installer
    nsis
    # the backtest's race against pandas (bench/), which GNU time measures
    python3-pandas time
    # XML for the fuzzer to check pictures by
    libexpat1-dev
)
if $tests; then
    packages+=("${test_packages[@]}")
fi
if $list; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! $tests; then
    # A build that an earlier set-up configured stays as it was, its tests
    # and compiler with it.
    if [[ -f build/CMakeCache.txt ]]; then
        cmake -S . -B build >/dev/null
    else
        cmake -S . -B build -G Ninja -DYOTSUBANE_TESTS=OFF >/dev/null
    fi
    cmake --build build -j2
    exit 0
fi

# Wine maps file names through the locale's character set, so each locale a
# Windows test runs in must exist, or no name beyond ASCII can be opened.
# Enabled in /etc/locale.gen, as Debian keeps them: an upgrade of the
# locales package builds its archive again from that file.
regenerate=false
for wanted in en_US ja_JP; do
    line="$wanted.UTF-8 UTF-8"
    if ! grep -qx "$line" /etc/locale.gen; then
        sudo=()
        ((EUID == 0)) || sudo=(sudo)
        if grep -qx "# *$line" /etc/locale.gen; then
            "${sudo[@]}" sed -i "s/^# *$line\$/$line/" /etc/locale.gen
        else
            echo "$line" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
        fi
        regenerate=true
    fi
    grep -qix "$wanted.utf8" <<<"$(locale -a)" || regenerate=true
done
if $regenerate; then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" locale-gen >/dev/null
fi

# clang builds everything so that the libFuzzer harness is part of the same
# build; a build that another compiler configured is configured afresh.
if [[ -f build/CMakeCache.txt ]] && ! grep -q "^CMAKE_CXX_COMPILER:.*clang++" build/CMakeCache.txt; then
    rm -f build/CMakeCache.txt
fi
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DYOTSUBANE_TESTS=ON >/dev/null
cmake --build build -j2
# The Windows programs, whose tests the Linux build's run too.
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build-windows -j2
