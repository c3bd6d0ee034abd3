#!/usr/bin/env bash
# A window plays through a real moonbarr-relay on the loopback address: it joins a headless
# host by its code and its player types the guest's keys; both end on the same pictures at
# every key wait, having taken the same keys. Then a window watches the finished game from
# the relay's log, answers its own farewell alone, and ends on the same pictures too.
# Usage: window_relay.sh MOONBARR MOONBARR_RELAY
set -euo pipefail
if [[ -z ${MOONBARR_ON_DISPLAY:-} ]]; then
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
  done
  export MOONBARR_ON_DISPLAY=1
  exec bash "$(dirname "$0")/on_display.sh" "-screen 0 1280x1024x24" bash "$0" "$@"
fi
MOONBARR=$1
RELAY=$2
WORK=$(mktemp -d)
relay_pid=
host_pid=
trap 'kill $relay_pid $host_pid 2>/dev/null; rm -rf "$WORK"' EXIT
source "$(dirname "$0")/window_lib.sh"

title() { xdotool getwindowname "$1"; }
title_says() { [[ $(title "$1") == *"$2"* ]]; }
wait_for_title() {  # WINDOW TEXT
  within title_says "$1" "$2" || fail "the title \"$(title "$1")\" does not say \"$2\""
}

"$RELAY" --listen 127.0.0.1:0 >"$WORK/relay.out" 2>"$WORK/relay.err" &
relay_pid=$!
within grep -q "listening on" "$WORK/relay.out" || fail "the relay does not listen"
url=ws://$(sed -n 's/^moonbarr-relay: listening on \([^,]*\).*/\1/p' "$WORK/relay.out")

# With seed 1 the left gun shoots first: the host gives the speed and shoots, the guest
# shoots, the host ends the series with Esc; each program ends on its own player's key.
"$MOONBARR" --headless --host --relay "$url" --seed 1 --keys "5 right enter esc space" \
  --snapshots "$WORK/host.waits" --record "$WORK/host.replay" >"$WORK/host.out" \
  2>"$WORK/host.err" &
host_pid=$!
within grep -q "code" "$WORK/host.out" || fail "the host did not say its code: $(cat "$WORK/host.err")"
code=$(sed -n "s/^waiting for a player, code //p" "$WORK/host.out")
[[ -n $code ]] || fail "the host said: $(cat "$WORK/host.out")"

start_game guest --join "$code" --relay "$url" --scale 1 --mute
wait_for_title "$window" "your turn - you play the right gun"
xdotool windowfocus --sync "$window"
type_keys guest Left Return
await_taken guest esc
type_keys guest space
expect_end guest 0
status=0
wait "$host_pid" || status=$?
host_pid=
[[ $status -eq 0 ]] || fail "the host ended with $status: $(cat "$WORK/host.err")"
cmp "$WORK/host.replay" "$WORK/guest.replay" || fail "the window took other keys than the host"
diff -r "$WORK/host.waits" "$WORK/guest.waits" >/dev/null ||
  fail "the window showed other pictures at a key wait than the host"

# A spectator's window, late: the whole series from the log, then its own farewell.
start_game watcher --watch "$code" --relay "$url" --scale 1 --mute
wait_for_title "$window" "you watch"
xdotool windowfocus --sync "$window"
wait_for_title "$window" "the series is over - you watch"
type_keys watcher space
expect_end watcher 0
diff -r "$WORK/host.waits" "$WORK/watcher.waits" >/dev/null ||
  fail "the spectator's window showed other pictures at a key wait than the host"
echo "the window played and watched through the relay, at one with the host"
