#!/usr/bin/env bash
# wine-run.sh DEPS PROGRAM [ARGUMENTS...]: runs a Windows program of the cross build under
# Wine, with the DLLs of the folder DEPS/bin (SDL2.dll) on its path. It is the build's
# emulator: the icon's and the manual page's makers and the tests run through it. Wine says
# nothing of its own on standard error, so that it holds the program's lines only. Wine's
# prefix (its C: drive and registry) is MOONBARR_WINEPREFIX, by default one in the user's
# cache, made once.
set -euo pipefail
deps=$1
shift
export WINEPREFIX=${MOONBARR_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/moonbarr/wine}
export WINEARCH=win64 WINEDEBUG=-all
# Nothing asks to install Wine's .NET or browser engine.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's drive Z: is the root of the file system.
bin=$deps/bin
export WINEPATH="Z:${bin//\//\\}"
exec wine "$@"
