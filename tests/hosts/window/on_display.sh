#!/usr/bin/env bash
# Runs a command on a virtual display of its own: Xvfb picks a free display number itself
# (-displayfd), so two runs started at once never meet on one display, as they can when
# each guesses a free number first. The server never resets: by default it resets whenever
# its last client leaves, as it does between two of a test's games, and a game starting in
# that moment finds no display. Keys never repeat by themselves (-r): on a loaded machine
# xdotool can let go of a key late enough for the server to repeat it.
# Usage: on_display.sh "XVFB SCREEN OPTIONS" COMMAND [ARGUMENTS...]
# Exits 77 when no display can be started, else with the command's status.
set -euo pipefail
screen=$1
shift
numberFile=$(mktemp)
# shellcheck disable=SC2086
Xvfb -displayfd 3 -nolisten tcp -noreset -r $screen 3>"$numberFile" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$numberFile"' EXIT
# Xvfb names its display once it listens: within a minute, however loaded the machine.
for _ in $(seq 1200); do
  [[ -s $numberFile ]] && break
  kill -0 "$server" 2>/dev/null || { echo "skipped: no X server can be started" >&2; exit 77; }
  sleep 0.05
done
[[ -s $numberFile ]] || { echo "skipped: no X server can be started" >&2; exit 77; }
export DISPLAY=:$(head -n 1 "$numberFile")
status=0
"$@" || status=$?
exit "$status"
