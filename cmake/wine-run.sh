#!/usr/bin/env bash
# wine-run.sh DEPS PROGRAM [ARGUMENTS...]: runs a Windows program of the cross build under
# Wine, with the DLLs of the folder DEPS/bin (SDL2.dll) on its path. It is the build's
# emulator: the icon's and the manual page's makers and the tests run through it. Wine says
# nothing of its own on standard error, so that it holds the program's lines only. Wine's
# prefix (its C: drive and registry) is MOONBARR_WINEPREFIX, by default one in the user's
# cache, made at its first use.
# wine-run.sh DEPS --start | --stop: starts Wine's server and services for the prefix, to
# stay until stopped, or stops them. Started so, they hold none of a program's output open:
# otherwise they outlive the program that started them, holding its output, and whoever
# reads it (CTest) waits for them.
set -euo pipefail
deps=$1
shift
export WINEPREFIX=${MOONBARR_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/moonbarr/wine}
export WINEARCH=win64 WINEDEBUG=-all
# Nothing asks to install Wine's .NET or browser engine.
export WINEDLLOVERRIDES="mscoree,mshtml="
case ${1:-} in
  --start)
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    exec wine wineboot --init </dev/null >/dev/null 2>&1
    ;;
  --stop)
    # Ended, and gone before this returns, so that the next run never meets a dying server.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    exit 0
    ;;
esac
# Wine's drive Z: is the root of the file system.
bin=$deps/bin
export WINEPATH="Z:${bin//\//\\}"
exec wine "$@"
