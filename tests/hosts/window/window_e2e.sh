#!/usr/bin/env bash
# Plays the real program in a window on a virtual display, typing as a player would, and
# checks the window's picture against a headless run of the same seed and keys, and its sound
# (recorded by SDL's disk audio driver) for the key click of every key typed.
# Usage: window_e2e.sh MOONBARR COMPARE_WINDOW COUNT_CLICKS
set -euo pipefail
moonbarr=$1
compare=$2
count_clicks=$3
for tool in xvfb-run xdotool xwd xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
done
# A package build's chroot may have the tools but no way to start a display.
xvfb-run -a true >/dev/null 2>&1 || { echo "skipped: no X server can be started" >&2; exit 77; }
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

  # Esc to the final rating and a key to the end, which must be normal.
  leave() {
    xdotool key Escape
    sleep 1
    xdotool key space
    status=0
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || { echo "$1 ended with $status" >&2; exit 1; }
  }

  # Starts a game against the computer, a beginner on the right gun that moves first with
  # this seed, recorded into $record, and types the speed; returns once the record holds a
  # key after the speed key: the computer is aiming.
  against_the_computer() {
    "$MOONBARR" --seed 13 --scale 1 --mute --computer right --level 1 --record "$record" "$@" &
    pid=$!
    wait_for_window
    xdotool windowfocus --sync "$window"
    sleep 0.5
    xdotool key 5
    for _ in $(seq 100); do
      (( $(grep -c "^keys" "$record") > 1 )) && return
      sleep 0.05
    done
    echo "the computer did not begin to aim" >&2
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
  leave "the game"

  # Against the computer, which misses with this seed: it aims and fires by itself, at a
  # person'"'"'s pace, while the person'"'"'s keys other than Esc and F1 do nothing; in the
  # person'"'"'s turn that follows, his Esc ends the series.
  record=$WORK/computer.txt
  waits=$WORK/computer-waits
  against_the_computer --snapshots "$waits"
  xdotool key x Left
  for _ in $(seq 100); do
    grep -q "^keys enter" "$record" && break
    sleep 0.1
  done
  grep -q "^keys enter" "$record" || { echo "the computer did not fire" >&2; exit 1; }
  # The next key wait, the person'"'"'s, has begun once there is one snapshot more than keys.
  for _ in $(seq 100); do
    (( $(ls "$waits" | wc -l) > $(grep -c "^keys" "$record") )) && break
    sleep 0.1
  done
  leave "the game against the computer"
  [[ $(grep -m 1 "^keys" "$record") == "keys 5" ]] || { echo "the speed key is not first" >&2; exit 1; }
  ! grep -q "^keys x" "$record" || { echo "a key typed in the computer'"'"'s turn acted" >&2; exit 1; }
  [[ $(tail -n 3 "$record" | tr "\n" " ") == "keys enter keys esc keys space " ]] ||
    { echo "the computer'"'"'s shot and the person'"'"'s Esc are not the last keys" >&2; exit 1; }

  # The person'"'"'s Esc acts in the computer'"'"'s turn too: the series ends before it fires.
  record=$WORK/quit.txt
  against_the_computer
  leave "the game quit in the computer'"'"'s turn"
  ! grep -q "^keys enter" "$record" || { echo "the computer fired after Esc" >&2; exit 1; }
  [[ $(tail -n 2 "$record" | tr "\n" " ") == "keys esc keys space " ]] ||
    { echo "the person'"'"'s Esc did not act in the computer'"'"'s turn" >&2; exit 1; }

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

  # A network game between two windows on this display. Each window takes only its own
  # player'"'"'s keys, its title says whose turn it is, and both pass through the same
  # pictures at every key wait and take the same keys.
  title() { xdotool getwindowname "$1"; }
  wait_for_title() {  # WINDOW TEXT
    for _ in $(seq 100); do
      [[ $(title "$1") == *"$2"* ]] && return
      sleep 0.1
    done
    echo "the title \"$(title "$1")\" does not say \"$2\"" >&2
    exit 1
  }
  # Starts a host on any free port; sets port, code, host_pid and host_window.
  start_host() {
    "$MOONBARR" --host 127.0.0.1:0 --scale 1 --mute "$@" >"$WORK/host.out" &
    host_pid=$!
    for _ in $(seq 100); do
      grep -q "code" "$WORK/host.out" && break
      sleep 0.1
    done
    port=$(sed -n "s/^waiting for a player on port \([0-9]*\), code .*/\1/p" "$WORK/host.out")
    code=$(sed -n "s/^waiting for a player on port [0-9]*, code //p" "$WORK/host.out")
    [[ -n $port && -n $code ]] || { echo "the host did not say where it waits" >&2; exit 1; }
    for _ in $(seq 100); do
      host_window=$(xdotool search --name "waiting for a player on port $port, code $code" |
                    head -n 1) && [[ -n $host_window ]] && return
      sleep 0.1
    done
    echo "the host'"'"'s window does not show the code" >&2
    exit 1
  }
  type_in() {  # WINDOW KEY...
    xdotool windowfocus --sync "$1"
    sleep 0.3
    xdotool key "${@:2}"
  }
  # Returns once the program has taken that many keys and begun its next key wait: it has
  # one snapshot more.
  at_key_wait() {  # SNAPSHOTS RECORD KEYS
    for _ in $(seq 100); do
      (( $(grep -c "^keys" "$2") == $3 && $(ls "$1" 2>/dev/null | wc -l) > $3 )) && return
      sleep 0.1
    done
    echo "no key wait began in $1" >&2
    exit 1
  }
  ends_with() {  # PID STATUS WHAT
    status=0
    wait "$1" || status=$?
    [[ $status -eq $2 ]] || { echo "$3 ended with $status" >&2; exit 1; }
  }

  start_host --seed 1 --record "$WORK/host.txt" --snapshots "$WORK/host"
  "$MOONBARR" --join "127.0.0.1:$port" --code "$code" --scale 1 --mute --record "$WORK/guest.txt" \
              --snapshots "$WORK/guest" &
  guest_pid=$!
  wait_for_title "$host_window" "your turn - you play the left gun"
  for _ in $(seq 100); do
    guest_window=$(xdotool search --name "you play the right gun" | head -n 1) &&
      [[ -n $guest_window ]] && break
    sleep 0.1
  done
  wait_for_title "$guest_window" "the host'"'"'s turn - you play the right gun"
  # The speed is the host'"'"'s to give; the guest'"'"'s 5 does nothing.
  type_in "$guest_window" 5
  sleep 0.5
  type_in "$host_window" 5
  # With seed 1 the left gun shoots first: the host'"'"'s shot, then the guest'"'"'s, while the
  # host'"'"'s Left in the guest'"'"'s turn does nothing.
  at_key_wait "$WORK/host" "$WORK/host.txt" 1
  type_in "$host_window" Right Return
  wait_for_title "$guest_window" "your turn"
  wait_for_title "$host_window" "the guest'"'"'s turn"
  type_in "$host_window" Left
  type_in "$guest_window" Left Return
  wait_for_title "$host_window" "your turn"
  # Esc ends the series; each program ends on its own player'"'"'s key.
  type_in "$host_window" Escape
  at_key_wait "$WORK/host" "$WORK/host.txt" 6
  type_in "$host_window" space
  ends_with "$host_pid" 0 "the host"
  at_key_wait "$WORK/guest" "$WORK/guest.txt" 6
  type_in "$guest_window" space
  ends_with "$guest_pid" 0 "the guest"
  taken=$(grep "^keys" "$WORK/host.txt" | tr "\n" " ")
  [[ $taken == "keys 5 keys right keys enter keys left keys enter keys esc keys space " ]] ||
    { echo "the host took other keys: $taken" >&2; exit 1; }
  cmp "$WORK/host.txt" "$WORK/guest.txt" || { echo "the guest took other keys" >&2; exit 1; }
  diff -r "$WORK/host" "$WORK/guest" >/dev/null ||
    { echo "the windows showed other pictures at a key wait" >&2; exit 1; }

  # A host closed while it waits ends normally; a guest that then finds no host says why in
  # its title until a key is pressed, and ends with status 1.
  start_host
  kill -TERM "$host_pid"
  ends_with "$host_pid" 0 "the host closed while waiting"
  "$MOONBARR" --join "127.0.0.1:$port" --code "$code" --scale 1 --mute 2>"$WORK/refused.txt" &
  guest_pid=$!
  refused="cannot connect to 127.0.0.1:$port: Connection refused"
  for _ in $(seq 100); do
    guest_window=$(xdotool search --name "$refused" | head -n 1) && [[ -n $guest_window ]] && break
    sleep 0.1
  done
  [[ -n $guest_window ]] || { echo "no window says: $refused" >&2; exit 1; }
  type_in "$guest_window" space
  ends_with "$guest_pid" 1 "the guest without a host"
  [[ $(cat "$WORK/refused.txt") == "moonbarr: $refused" ]] ||
    { echo "the guest said: $(cat "$WORK/refused.txt")" >&2; exit 1; }
'
echo "the window matches the headless picture; the computer played its turn; every key click" \
     "was heard; the game ended normally; two windows played a network game"
