#!/usr/bin/env bash
# Plays the real program in a window on a virtual display of 1920 x 1080, typing as a player
# would: the window's picture against a headless run of the same seed and keys, in a window
# and in fullscreen with and without a window manager; the window's icon; the pause menu
# shown over the picture and gone again; a game against the computer; its sound (recorded by
# SDL's disk audio driver) for the key click of every key typed; every way out ends with
# status 0 and nothing on standard error; losing the display ends with status 1, one line
# and a complete record file.
# Usage: window_e2e.sh MOONBARR COMPARE_WINDOW COUNT_CLICKS
set -euo pipefail
if [[ -z ${MOONBARR_ON_DISPLAY:-} ]]; then
  for tool in Xvfb xdotool xwd xprop openbox; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
  done
  # A package build's chroot may have the tools but no way to start a display: then the
  # display's script skips the test.
  export MOONBARR_ON_DISPLAY=1
  exec bash "$(dirname "$0")/on_display.sh" "-screen 0 1920x1080x24" bash "$0" "$@"
fi
MOONBARR=$1
compare=$2
count_clicks=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/window_lib.sh"
clock=(--clock 1994-03-01T09:05:00)

# The headless picture of the first turn: the speed question, then the battlefield.
status=0
"$MOONBARR" --headless --seed 42 --keys 5 --snapshots "$WORK/headless" 2>/dev/null || status=$?
[[ $status -eq 3 ]] || fail "the headless run ended with $status"
battlefield=$WORK/headless/0002.png

# shows NAME SCALE LEFT TOP: the window comes to show the battlefield at SCALE with its corner
# there; covered NAME SCALE LEFT TOP: it comes to show something over it.
shows() {
  within shows_now "$@" || fail "$1: the picture is wrong: $(cat "$WORK/$1.compare")"
}
covered() {
  within not_shown_now "$@" || fail "$1: the battlefield is not covered"
}
shows_now() {
  xwd -id "$window" -silent >"$WORK/$1.xwd" &&
    "$compare" "$WORK/$1.xwd" "$battlefield" "$2" "$3" "$4" 2>"$WORK/$1.compare"
}
not_shown_now() {
  ! shows_now "$@"
}

# leave NAME: Esc to the final rating (in the computer's turn too) and a key to the end, which
# must be normal.
leave() {
  await_key "$1"
  xdotool key Escape
  await_taken "$1" esc
  type_keys "$1" space
  expect_end "$1" 0
}

# A game played from the speed question to the farewell, in a window at scale 1, which
# shows the game's icon, 64 pixels square.
start_game play --seed 42 --scale 1 --mute "${clock[@]}"
has_icon() {
  xprop -id "$window" _NET_WM_ICON | grep -q "Icon (64 x 64)"
}
within has_icon || fail "no icon"
xdotool windowfocus --sync "$window"
type_keys play 5
shows play 1 0 0
# The pause menu covers the picture until it is closed, and then leaves it whole.
xdotool key F12
covered menu 1 0 0
xdotool key F12
shows menu-closed 1 0 0
# The left gun aims and fires; after the flight the right gun's turn comes.
type_keys play Right Right Up Left Return
leave play

# Starts a game against the computer, a beginner on the right gun that moves first with
# this seed, and types the speed; returns once the record holds a key after the speed key:
# the computer is aiming.
against_the_computer() {
  start_game "$1" --seed 13 --scale 1 --mute --computer right --level 1
  xdotool windowfocus --sync "$window"
  type_keys "$1" 5
  within computer_aims "$1" || fail "$1: the computer did not begin to aim"
}
computer_aims() {
  (($(keys_taken "$1") > 1))
}

# Against the computer, which misses with this seed: it aims and fires by itself, at a
# person's pace, while the person's keys other than Esc and F1 do nothing; in the person's
# turn that follows, his Esc ends the series.
record=$WORK/computer.replay
against_the_computer computer
xdotool key x Left
within grep -q "^keys enter" "$record" || fail "the computer did not fire"
leave computer
[[ $(grep -m 1 "^keys" "$record") == "keys 5" ]] || fail "the speed key is not first"
! grep -q "^keys x" "$record" || fail "a key typed in the computer's turn acted"
[[ $(tail -n 3 "$record" | tr "\n" " ") == "keys enter keys esc keys space " ]] ||
  fail "the computer's shot and the person's Esc are not the last keys"

# The person's Esc acts in the computer's turn too: the series ends before it fires. The
# computer types at a person's pace, and a key that comes while the game is between two of
# its waits is dropped as the next begins: so the person presses Esc again and again from the
# moment the computer begins to aim until it is taken, however late a loaded machine brings
# each press. Then a key ends the program (a press still under way may be that key).
record=$WORK/quit.replay
against_the_computer quit
presses_esc() {
  took_last quit esc || { xdotool key Escape && return 1; }
}
within presses_esc || fail "quit: esc was not taken"
ends_or_takes_a_key() {
  kill -0 "$pid" 2>/dev/null || return 0
  waits_for_key quit && xdotool key space
  return 1
}
within ends_or_takes_a_key || fail "quit: the program did not end"
expect_end quit 0
! grep -q "^keys enter" "$record" || fail "the computer fired after Esc"
[[ $(grep "^keys" "$record" | sed -n '/^keys esc$/,$p' | wc -l) -eq 2 ]] ||
  fail "the person's Esc did not end the series: $(grep "^keys" "$record" | tr "\n" " ")"

# The speed key and then 160 arrows, each at its key wait: each key read sounds a click of
# one unit (1.7 ms), and the recording holds every one of them. The device closes after a
# second of silence and SDL's disk driver starts its file afresh when it opens again: it
# writes into a pipe, which a reader empties into one file, so that no click is lost however
# long the machine takes between two keys.
mkfifo "$WORK/sound.pipe"
(until [[ -e $WORK/sound.done ]]; do cat "$WORK/sound.pipe"; done >"$WORK/sound.f32") &
reader=$!
heard() {
  (($("$count_clicks" "$WORK/sound.f32") >= $1))
}
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/sound.pipe" start_game clicks --seed 1 --scale 1
xdotool windowfocus --sync "$window"
# Each key is typed once the click of the one before has been heard: two clicks sounding
# back to back, as a loaded machine may play two keys read close together, would be one.
typed=0
for key in 9 $(printf 'Up %.0s' $(seq 160)); do
  type_keys clicks "$key"
  typed=$((typed + 1))
  within heard "$typed" || fail "$("$count_clicks" "$WORK/sound.f32") key clicks heard of $typed"
done
kill -TERM "$pid"
expect_end clicks 0
# The reader's last round ends when the pipe is opened once more.
touch "$WORK/sound.done"
: >"$WORK/sound.pipe"
wait "$reader"
clicks=$("$count_clicks" "$WORK/sound.f32")
[[ $clicks -eq 161 ]] || fail "$clicks key clicks heard of 161"

# Fullscreen, bare and under a window manager: the picture fills the real window, at a
# whole multiple with --integer-scale, and F11 goes back to the window and again.
fullscreen() {
  local name=$1
  start_game "$name" --seed 42 --mute --fullscreen --integer-scale "${clock[@]}"
  xdotool windowfocus "$window" 2>/dev/null || true
  type_keys "$name" 5
  sized 1920x1080 || fail "$name: fullscreen is $(window_size)"
  shows "$name-full" 2 320 60
  xdotool key F11
  sized 1280x960 || fail "$name: the window is $(window_size)"
  shows "$name-window" 2 0 0
  xdotool key F11
  sized 1920x1080 || fail "$name: fullscreen again is $(window_size)"
  shows "$name-again" 2 320 60
  kill -TERM "$pid"
  expect_end "$name" 0
}
# sized WIDTHxHEIGHT: whether the window comes to that size.
sized() {
  within size_is "$1"
}
size_is() {
  [[ $(window_size) == "$1" ]]
}
fullscreen bare

start_window_manager
fullscreen managed
# Closing the window as a desktop does.
start_game close --seed 1 --mute S9
await_key close
xdotool windowactivate --sync "$window" key alt+F4
expect_end close 0
stop_window_manager

# Each stop signal in the middle of a game ends it at once, normally.
for signal in TERM INT HUP; do
  start_game "sig$signal" --seed 1 --mute S9
  await_key "sig$signal"
  kill -"$signal" "$pid"
  expect_end "sig$signal" 0
done

# Without a sound card, one line of the program's own says so, and nothing else.
start_game sound --seed 1 S9
await_key sound
kill -TERM "$pid"
timeout 60 tail --pid="$pid" -f /dev/null
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || fail "sound: ended with $status"
lines=$(wc -l <"$WORK/sound.err")
[[ $lines -eq 0 || ($lines -eq 1 && $(cat "$WORK/sound.err") == "moonbarr: no sound: "*) ]] ||
  fail "sound: standard error holds more than the program's own line: $(cat "$WORK/sound.err")"

# A network game between two windows on this display. Each window takes only its own
# player's keys, its title says whose turn it is, and both pass through the same
# pictures at every key wait and take the same keys.
title() { xdotool getwindowname "$1"; }
wait_for_title() {  # WINDOW TEXT
  within title_says "$1" "$2" || fail "the title \"$(title "$1")\" does not say \"$2\""
}
title_says() {
  [[ $(title "$1") == *"$2"* ]]
}
# found NAME TITLE: sets the variable NAME to the window whose title says TITLE, once there
# is one.
found() {
  local id
  id=$(xdotool search --name "$2" 2>/dev/null | head -n 1) && [[ -n $id ]] && printf -v "$1" %s "$id"
}
# Starts a host on any free port; sets port, code, host_pid and host_window.
start_host() {
  "$MOONBARR" --host 127.0.0.1:0 --scale 1 --mute "$@" >"$WORK/host.out" &
  host_pid=$!
  host_window=
  within grep -q "code" "$WORK/host.out" || fail "the host did not say where it waits"
  port=$(sed -n "s/^waiting for a player on port \([0-9]*\), code .*/\1/p" "$WORK/host.out")
  code=$(sed -n "s/^waiting for a player on port [0-9]*, code //p" "$WORK/host.out")
  [[ -n $port && -n $code ]] || fail "the host did not say where it waits"
  within found host_window "waiting for a player on port $port, code $code" ||
    fail "the host's window does not show the code"
}
# type_in WINDOW KEY...: a key that must do nothing, typed into the window; type_at WINDOW
# NAME KEY...: keys the program NAME (host or guest) takes, each at its key wait.
type_in() {
  xdotool windowfocus --sync "$1"
  xdotool key "${@:2}"
}
type_at() {
  xdotool windowfocus --sync "$1"
  type_keys "${@:2}"
}
ends_with() {  # PID STATUS WHAT
  status=0
  wait "$1" || status=$?
  [[ $status -eq $2 ]] || { echo "$3 ended with $status" >&2; exit 1; }
}

start_host --seed 1 --record "$WORK/host.replay" --snapshots "$WORK/host.waits"
# Keys typed while the host waits for its player reach no game (once they crashed it): the
# record below starts with the host's first key of the series.
type_in "$host_window" Return a
"$MOONBARR" --join "127.0.0.1:$port" --code "$code" --scale 1 --mute \
            --record "$WORK/guest.replay" --snapshots "$WORK/guest.waits" &
guest_pid=$!
wait_for_title "$host_window" "your turn - you play the left gun"
guest_window=
within found guest_window "you play the right gun" || fail "the guest's window did not appear"
wait_for_title "$guest_window" "the host's turn - you play the right gun"
# The speed is the host's to give; the guest's 5 does nothing (had it counted, it would
# have come first).
type_in "$guest_window" 5
sleep 0.5
type_at "$host_window" host 5
# With seed 1 the left gun shoots first: the host's shot, then the guest's, while the
# host's Left in the guest's turn does nothing.
type_at "$host_window" host Right Return
wait_for_title "$guest_window" "your turn"
wait_for_title "$host_window" "the guest's turn"
type_in "$host_window" Left
type_at "$guest_window" guest Left Return
wait_for_title "$host_window" "your turn"
# Esc ends the series; each program ends on its own player's key.
type_at "$host_window" host Escape space
ends_with "$host_pid" 0 "the host"
type_at "$guest_window" guest space
ends_with "$guest_pid" 0 "the guest"
taken=$(grep "^keys" "$WORK/host.replay" | tr "\n" " ")
[[ $taken == "keys 5 keys right keys enter keys left keys enter keys esc keys space " ]] ||
  { echo "the host took other keys: $taken" >&2; exit 1; }
cmp "$WORK/host.replay" "$WORK/guest.replay" || { echo "the guest took other keys" >&2; exit 1; }
diff -r "$WORK/host.waits" "$WORK/guest.waits" >/dev/null ||
  { echo "the windows showed other pictures at a key wait" >&2; exit 1; }

# A host closed while it waits ends normally; a guest that then finds no host says why in
# its title (and picture: window_messages.sh) until a key is pressed, and ends with status 1.
start_host
kill -TERM "$host_pid"
ends_with "$host_pid" 0 "the host closed while waiting"
"$MOONBARR" --join "127.0.0.1:$port" --code "$code" --scale 1 --mute 2>"$WORK/refused.txt" &
guest_pid=$!
refused="cannot connect to 127.0.0.1:$port: Connection refused"
guest_window=
within found guest_window "$refused" || fail "no window says: $refused"
type_in "$guest_window" space
ends_with "$guest_pid" 1 "the guest without a host"
[[ $(cat "$WORK/refused.txt") == "moonbarr: $refused" ]] ||
  { echo "the guest said: $(cat "$WORK/refused.txt")" >&2; exit 1; }

# The display lost during a flight: status 1, one line, and the record file has every key
# the game took, so that it replays.
start_game lost --seed 1 --mute S1
type_keys lost space Return
xdotool windowkill "$window"
expect_end lost 1 "moonbarr: lost the connection to the display"
grep -qx "keys space" "$WORK/lost.replay" && grep -qx "keys enter" "$WORK/lost.replay" ||
  fail "lost: the record file misses keys: $(cat "$WORK/lost.replay")"
status=0
"$MOONBARR" --headless --replay "$WORK/lost.replay" 2>/dev/null || status=$?
[[ $status -eq 3 ]] || fail "lost: the record file replays with status $status"

echo "the window matches the headless picture in every size; the computer played its turn;" \
  "every key click was heard; the network game kept both windows alike;" \
  "every way out ended as it should"
