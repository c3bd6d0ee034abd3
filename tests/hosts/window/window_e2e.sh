#!/usr/bin/env bash
# Plays the real program in a window on a virtual display, typing as a player would, and
# checks the window's picture against a headless run of the same seed and keys.
# Usage: window_e2e.sh MOONBARR COMPARE_WINDOW
set -euo pipefail
moonbarr=$1
compare=$2
for tool in xvfb-run xdotool xwd xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
done
# A package build's chroot may have the tools but no way to start a display.
xvfb-run -a true >/dev/null 2>&1 || { echo "skipped: no X server can be started" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MOONBARR=$moonbarr COMPARE=$compare WORK=$work

# The headless picture of the first turn: the speed question, then the battlefield.
status=0
"$moonbarr" --headless --seed 42 --keys 5 --snapshots "$work/headless" 2>/dev/null || status=$?
[[ $status -eq 3 ]] || { echo "the headless run ended with $status" >&2; exit 1; }

xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
  wait_for_window() {
    for _ in $(seq 100); do
      window=$(xdotool search --name "^Moonbarr" 2>/dev/null | head -n 1) && [[ -n $window ]] && return
      sleep 0.1
    done
    echo "no window appeared" >&2
    exit 1
  }

  # A game played from the speed question to the farewell.
  "$MOONBARR" --seed 42 --scale 1 --mute --clock 1994-03-01T09:05:00 &
  pid=$!
  wait_for_window
  # The window shows the game'\''s icon, 64 pixels square.
  for _ in $(seq 20); do
    xprop -id "$window" _NET_WM_ICON | grep -q "Icon (64 x 64)" && break
    sleep 0.1
  done
  xprop -id "$window" _NET_WM_ICON | grep -q "Icon (64 x 64)" || { echo "no icon" >&2; exit 1; }
  xdotool windowfocus --sync "$window"
  sleep 0.5
  xdotool key 5
  sleep 1
  xwd -id "$window" -silent >"$WORK/window.xwd"
  "$COMPARE" "$WORK/window.xwd" "$WORK/headless/0002.png"
  xdotool key Right Right Up Left Return
  sleep 4
  xdotool key Escape
  sleep 1
  xdotool key space
  status=0
  wait "$pid" || status=$?
  [[ $status -eq 0 ]] || { echo "the game ended with $status" >&2; exit 1; }

  # SIGTERM in the middle of a game ends it at once, normally.
  "$MOONBARR" --seed 1 --mute S9 &
  pid=$!
  wait_for_window
  sleep 0.5
  kill -TERM "$pid"
  status=0
  timeout 5 tail --pid="$pid" -f /dev/null || { echo "SIGTERM did not end the game" >&2; exit 1; }
  wait "$pid" || status=$?
  [[ $status -eq 0 ]] || { echo "SIGTERM ended the game with $status" >&2; exit 1; }
'
echo "the window matches the headless picture; the game ended normally"
