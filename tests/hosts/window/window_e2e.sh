#!/usr/bin/env bash
# Plays the real program in a window on a virtual display, typing as a player would, and
# checks the window's picture against a headless run of the same seed and keys, and its sound
# (recorded by SDL's disk audio driver) for the key click of every key typed.
# Usage: window_e2e.sh MOONBARR COMPARE_WINDOW COUNT_CLICKS
set -euo pipefail
moonbarr=$1
compare=$2
count_clicks=$3
for tool in xvfb-run xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MOONBARR=$moonbarr COMPARE=$compare COUNT_CLICKS=$count_clicks WORK=$work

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

  # The speed key and then an arrow every 100 ms for 16 s: each key read sounds a click of one
  # unit (1.7 ms), and the recording holds every one of them. The device closes after a second
  # of silence and the disk driver of SDL starts its file afresh when it opens again, so no pause
  # between the keys is that long.
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/sound.f32" "$MOONBARR" --seed 1 --scale 1 &
  pid=$!
  wait_for_window
  xdotool windowfocus --sync "$window"
  sleep 0.5
  xdotool key 9
  sleep 0.5
  xdotool key --delay 100 $(printf "Up %.0s" $(seq 160))
  sleep 1
  kill -TERM "$pid"
  wait "$pid"
  clicks=$("$COUNT_CLICKS" "$WORK/sound.f32")
  [[ $clicks -eq 161 ]] || { echo "$clicks key clicks heard of 161" >&2; exit 1; }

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
echo "the window matches the headless picture; every key click was heard; the game ended normally"
