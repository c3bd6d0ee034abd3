#!/usr/bin/env bash
# The Windows program's window under Wine on a virtual display, with a window manager as a
# desktop has: at scale 1 it shows the battlefield pixel for pixel as the headless run of
# the same seed and keys, and Esc and a key end the game normally with nothing on standard
# error.
# Usage: window_test.sh WINE_RUN DEPS MOONBARR COMPARE_WINDOW
set -euo pipefail
window_tests=$(cd "$(dirname "$0")/../hosts/window" && pwd)
if [[ -z ${MOONBARR_ON_DISPLAY:-} ]]; then
  for tool in Xvfb xdotool xwd openbox; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
  done
  export MOONBARR_ON_DISPLAY=1
  exec bash "$window_tests/on_display.sh" "-screen 0 1920x1080x24" bash "$0" "$@"
fi
wine_run=$1
deps=$2
program=$3
compare_exe=$4
WORK=$(mktemp -d)
# A Wine prefix of the test's own: the player's settings stay out of it.
export MOONBARR_WINEPREFIX=$WORK/prefix
trap '"$wine_run" "$deps" --stop 2>/dev/null; rm -rf "$WORK"' EXIT
MOONBARR=("$wine_run" "$deps" "$program")
compare() { "$wine_run" "$deps" "$compare_exe" "$@"; }
source "$window_tests/window_lib.sh"
"$wine_run" "$deps" --start

status=0
"${MOONBARR[@]}" --headless --seed 42 --keys 5 --snapshots "$WORK/headless" 2>/dev/null || status=$?
[[ $status -eq 3 ]] || fail "the headless run ended with $status"

start_window_manager
"${MOONBARR[@]}" --seed 42 --scale 1 --mute --clock 1994-03-01T09:05:00 2>"$WORK/play.err" &
pid=$!
window=
for _ in $(seq 600); do
  window=$(xdotool search --name "^Moonbarr" 2>/dev/null | head -n 1) && [[ -n $window ]] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$WORK/play.err")"
  sleep 0.1
done
[[ -n $window ]] || fail "no window appeared"
xdotool windowfocus --sync "$window"
sleep 1
xdotool key 5
matched=
for _ in $(seq 60); do
  sleep 0.5
  xwd -id "$window" -silent >"$WORK/window.xwd"
  if compare "$WORK/window.xwd" "$WORK/headless/0002.png" 1 0 0 2>"$WORK/compare.err"; then
    matched=1
    break
  fi
done
[[ -n $matched ]] || fail "the window does not show the battlefield: $(cat "$WORK/compare.err")"
xdotool key Escape
sleep 2
xdotool key space
expect_end play 0
stop_window_manager
echo "the window shows the battlefield pixel for pixel"
