#!/usr/bin/env bash
# Cross-builds the Windows program in build-windows/ with the "windows" preset, runs its
# tests under Wine (the installer's among them, which checks its pictures against the Linux
# program's), and leaves moonbarr-VERSION-win64.zip and moonbarr-VERSION-setup.exe in
# build-windows/dist/. The Linux program and relay, when given, are those the Windows
# program's tests play against.
#   scripts/build-windows.sh [LINUX_PROGRAM [LINUX_RELAY]]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
MOONBARR_WINDOWS_DEPS=$(scripts/windows-deps.sh)
export MOONBARR_WINDOWS_DEPS
# Wine's server and services, for the build's programs and the tests, until the end, in a
# prefix of the build's own, which no other build's end can stop, made anew for each run:
# nothing an earlier run left in it (settings, a half-made prefix, an older Wine's files)
# reaches the tests.
if [[ -z ${MOONBARR_WINEPREFIX:-} ]]; then
  export MOONBARR_WINEPREFIX=$PWD/build-windows/wine
  cmake/wine-run.sh "$MOONBARR_WINDOWS_DEPS" --stop
  rm -rf "$MOONBARR_WINEPREFIX"
fi
cmake/wine-run.sh "$MOONBARR_WINDOWS_DEPS" --start
trap 'cmake/wine-run.sh "$MOONBARR_WINDOWS_DEPS" --stop' EXIT
cmake --preset windows -DMOONBARR_LINUX_PROGRAM="${1:+$(realpath "$1")}" \
  -DMOONBARR_LINUX_RELAY="${2:+$(realpath "$2")}" >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
echo "The Windows program: $(ls build-windows/dist/*.zip build-windows/dist/*.exe | tr '\n' ' ')"
