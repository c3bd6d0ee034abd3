#!/usr/bin/env bash
# Every way out of the window, 200 times in a row under a window manager: the game's own end,
# closing the window, SIGTERM, SIGINT and SIGHUP at any moment from the start on, and a
# signal during the shutdown. Each must end with status 0 and nothing on standard error.
# It takes several minutes, so it stays out of the default test run (and of .ci/run):
# configure with -DMOONBARR_LONG_TESTS=ON and run ctest -R WindowExits.
# Usage: window_exits.sh MOONBARR [ROUNDS]
set -euo pipefail
if [[ -z ${MOONBARR_ON_DISPLAY:-} ]]; then
  for tool in Xvfb xdotool openbox; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
  done
  export MOONBARR_ON_DISPLAY=1
  exec bash "$(dirname "$0")/on_display.sh" "-screen 0 1280x1024x24" bash "$0" "$@"
fi
MOONBARR=$1
rounds=${2:-200}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/window_lib.sh"
start_window_manager

# A random pause of up to MAX milliseconds.
pause() {
  sleep "$(printf '0.%03d' $((RANDOM % $1)))"
}
# A random moment in the first second from when the program catches SIGTERM: before that,
# while the system still loads it, a signal keeps its default action.
moment() {
  within catches_term || fail "the program does not catch SIGTERM"
  pause 999
}
catches_term() {
  ((0x$(awk '/^SigCgt/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0) & 0x4000))
}

# The game's own end: past the title, Esc, then any key at the farewell, each at its key
# wait.
play_to_the_end() {
  xdotool windowactivate --sync "$window"
  type_keys "$name" space Escape space
}

for round in $(seq "$rounds"); do
  name=round$round
  case $((round % 6)) in
    0)  # the game's own end
      start_game "$name" --seed "$round" --mute S9
      play_to_the_end
      ;;
    1)  # the window closed as a desktop closes it
      start_game "$name" --seed "$round" --mute S9
      pause 500
      xdotool windowactivate --sync "$window" key alt+F4
      ;;
    2 | 3 | 4)  # a stop signal at any moment, from the start on
      signals=(TERM INT HUP)
      "$MOONBARR" --seed "$round" --mute S9 2>"$WORK/$name.err" &
      pid=$!
      moment
      kill -"${signals[round % 6 - 2]}" "$pid"
      ;;
    5)  # a signal while the program shuts down after its own end
      start_game "$name" --seed "$round" --mute S9
      play_to_the_end
      pause 100
      kill -TERM "$pid" 2>/dev/null || true
      ;;
  esac
  expect_end "$name" 0
done
stop_window_manager
echo "$rounds ways out, each with status 0 and nothing on standard error"
