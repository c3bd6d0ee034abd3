#!/usr/bin/env bash
# Cross-builds the Windows program in build-windows/ with the "windows" preset, runs its
# tests under Wine (the installer's among them, which checks its pictures against the Linux
# program's), and leaves moonbarr-VERSION-win64.zip and moonbarr-VERSION-setup.exe in
# build-windows/dist/.
#   scripts/build-windows.sh [LINUX_PROGRAM]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
MOONBARR_WINDOWS_DEPS=$(scripts/windows-deps.sh)
export MOONBARR_WINDOWS_DEPS
# Wine's server and services, for the build's programs and the tests, until the end, in a
# prefix of the build's own, which no other build's end can stop.
export MOONBARR_WINEPREFIX=${MOONBARR_WINEPREFIX:-$PWD/build-windows/wine}
cmake/wine-run.sh "$MOONBARR_WINDOWS_DEPS" --start
trap 'cmake/wine-run.sh "$MOONBARR_WINDOWS_DEPS" --stop' EXIT
cmake --preset windows -DMOONBARR_LINUX_PROGRAM="${1:+$(realpath "$1")}" >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
echo "The Windows program: $(ls build-windows/dist/*.zip build-windows/dist/*.exe | tr '\n' ' ')"
