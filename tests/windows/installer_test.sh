#!/usr/bin/env bash
# The Windows program as a player installs it, in a Wine prefix of its own: the zip holds
# the program, SDL2.dll, the README and the licences; the installer installs silently (/S)
# into Program Files with a Start-menu shortcut and an entry in Windows' list of programs;
# the installed program's headless snapshots of a set of runs are byte for byte the Linux
# program's (without it, they are only taken: golden_tests compares the build's program with
# the golden pictures by their pixels); the uninstaller removes everything it installed.
# Usage: installer_test.sh WINE_RUN DEPS DIST VERSION GOLDEN_DIR [LINUX_PROGRAM]
set -euo pipefail
wine_run=$1
deps=$2
dist=$3
version=$4
golden=$5
linux=${6:-}
WORK=$(mktemp -d)
export MOONBARR_WINEPREFIX=$WORK/prefix
cleanup() {
  "$wine_run" "$deps" --stop 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "$*" >&2
  exit 1
}
wine() { "$wine_run" "$deps" "$@"; }

zip=$dist/moonbarr-$version-win64.zip
setup=$dist/moonbarr-$version-setup.exe
[[ -f $zip && -f $setup ]] || fail "no zip and installer in $dist"

# The zip: one folder with the program, what it needs, and what a player reads.
listing=$(cmake -E tar tf "$zip" | sort)
for file in moonbarr.exe SDL2.dll README.txt CHANGELOG.txt LICENSE.txt licences/font.txt \
    licences/SDL2.txt licences/OpenSSL.txt licences/mingw-w64.txt; do
  grep -qx "moonbarr-$version-win64/$file" <<<"$listing" || fail "the zip lacks $file: $listing"
done

# A silent install, for every user.
"$wine_run" "$deps" --start
wine "$setup" /S || fail "the installer failed"
drive=$MOONBARR_WINEPREFIX/drive_c
installed=$drive/Program\ Files/Moonbarr
shortcut=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Moonbarr.lnk
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Moonbarr'
for file in moonbarr.exe SDL2.dll README.txt LICENSE.txt licences/SDL2.txt Uninstall.exe; do
  [[ -f $installed/$file ]] || fail "the installer did not install $file"
done
[[ -f $shortcut ]] || fail "the installer made no Start-menu shortcut"
wine reg query "$key" /v DisplayVersion 2>/dev/null | grep -q "$version" ||
  fail "Windows' list of programs does not know Moonbarr $version"

# The installed program's pictures: a series at one keyboard, one against the computer, and
# the golden replays. (Wine takes a full Unix path as one on drive Z:, the file system's root.)
program='C:\Program Files\Moonbarr\moonbarr.exe'
play() {  # play NAME ARGUMENTS...: the installed program's snapshots in $WORK/windows/NAME
  local name=$1 status=0
  shift
  wine "$program" --headless "$@" --snapshots "$WORK/windows/$name" 2>"$WORK/$name.err" ||
    status=$?
  [[ $status -eq 0 ]] || fail "$name: the installed program ended with $status: $(cat "$WORK/$name.err")"
  if [[ -n $linux ]]; then
    "$linux" --headless "$@" --snapshots "$WORK/linux/$name" 2>/dev/null
    diff -r "$WORK/linux/$name" "$WORK/windows/$name" >/dev/null ||
      fail "$name: the Windows program's snapshots differ from the Linux program's"
  fi
}
play seven --seed 7 --keys "5 right*5 enter enter up left*40 enter f1 enter*30 y enter*30 n space"
play computer --seed 21 --computer right --level 3 --keys "5 enter*30 n space"
for replay in "$golden"/*.replay; do
  play "$(basename "$replay" .replay)" --replay "$replay"
done
count=$(find "$WORK/windows" -name '*.png' | wc -l)
[[ $count -gt 300 ]] || fail "only $count snapshots were compared"

# The uninstaller leaves nothing of what the installer put there.
# It runs on from a copy of itself in the temporary folder, as it cannot remove itself.
wine "$installed/Uninstall.exe" /S || fail "the uninstaller failed"
for _ in $(seq 600); do
  [[ -e $installed || -e $shortcut ]] || break
  sleep 0.1
done
[[ ! -e $installed ]] || fail "the uninstaller left $(find "$installed")"
[[ ! -e $shortcut ]] || fail "the uninstaller left the shortcut"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the list's entry"
echo "installed, played $count snapshots alike, uninstalled"
