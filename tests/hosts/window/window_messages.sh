#!/usr/bin/env bash
# What the window says in its picture, on a virtual display: each message in its panel over
# the picture, the game's own picture unchanged around it. A refused connection and a lost
# guest end the program with status 1 after a key, a click or the panel's time; a settings
# file with bad lines says so once, in the picture's corner and in one line, and the note
# goes by itself; until the menu has been opened the title and the corner say "F12: menu".
# Usage: window_messages.sh MOONBARR COMPARE_WINDOW
set -euo pipefail
if [[ -z ${MOONBARR_ON_DISPLAY:-} ]]; then
  for tool in Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
  done
  export MOONBARR_ON_DISPLAY=1
  exec bash "$(dirname "$0")/on_display.sh" "-screen 0 1920x1080x24" bash "$0" "$@"
fi
MOONBARR=$1
compare=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/window_lib.sh"

# At scale 1 the picture fills the window, 640 x 480. The panel that ends the program stands
# in the middle, within 60 cells by 15 rows of 8 x 16 pixels; a note in the top right-hand
# corner, within 60 cells by 10 rows a cell in from the edges.
middle=80,120,480,240
corner=152,16,480,160

# looks NAME PICTURE AREA: the window comes to show the picture (a snapshot, or black) with
# a panel over it in the area and nothing else changed.
looks() {
  within looks_now "$@" || fail "$1: $(cat "$WORK/$1.compare")"
}
looks_now() {
  xwd -id "$window" -silent >"$WORK/$1.xwd" &&
    "$compare" "$WORK/$1.xwd" "$2" 1 0 0 ${3:+"$3"} 2>"$WORK/$1.compare"
}
not() {
  ! "$@"
}
title_says() {
  [[ $(xdotool getwindowname "$window") == *"$1"* ]]
}
last_wait() {
  find "$WORK/$1.waits" -maxdepth 1 -name '[0-9]*.png' | sort | tail -n 1
}

# A refused connection: the panel over the black window until the panel's time is up, or
# until a click.
refused="moonbarr: cannot connect to 127.0.0.1:1: Connection refused"
for ending in time click; do
  start_game "refused-$ending" --join 127.0.0.1:1 --code ABCDEF --scale 1 --mute
  looks "refused-$ending" black "$middle"
  within title_says "${refused#moonbarr: }" || fail "refused: the title does not say why"
  [[ $ending == time ]] || xdotool mousemove --window "$window" 320 240 click 1
  expect_end "refused-$ending" 1 "$refused"
done

# A guest lost while the host aims: the host's panel over its picture until a key.
"$MOONBARR" --host 127.0.0.1:0 --scale 1 --mute --seed 1 --snapshots "$WORK/host.waits" \
  --record "$WORK/host.replay" >"$WORK/host.out" 2>"$WORK/host.err" &
pid=$!
within grep -q "code" "$WORK/host.out" || fail "the host did not say where it waits"
port=$(sed -n "s/^waiting for a player on port \([0-9]*\), code .*/\1/p" "$WORK/host.out")
code=$(sed -n "s/^waiting for a player on port [0-9]*, code //p" "$WORK/host.out")
window=
within found_window || fail "the host has no window"
"$MOONBARR" --join "127.0.0.1:$port" --code "$code" --scale 1 --mute 2>/dev/null &
guest=$!
within title_says "your turn" || fail "the guest did not join"
xdotool windowfocus --sync "$window"
type_keys host 5
await_key host
kill -KILL "$guest"
{ wait "$guest"; } 2>/dev/null || true
looks host "$(last_wait host)" "$middle"
xdotool windowfocus --sync "$window"
xdotool key space
expect_end host 1 "$(cat "$WORK/host.err")"
[[ $(wc -l <"$WORK/host.err") -eq 1 && $(cat "$WORK/host.err") == "moonbarr: "* ]] ||
  fail "the host did not say one line: $(cat "$WORK/host.err")"

# A settings file with two bad lines, and the menu never opened.
export XDG_CONFIG_HOME=$WORK/bad
settings=$XDG_CONFIG_HOME/moonbarr/settings.conf
mkdir -p "${settings%/*}"
printf 'volume = loud\nsound = off\nwhat is this\n' >"$settings"
start_game settings --seed 1 --scale 1
within title_says "F12: menu" || fail "the title does not say F12: menu"
xdotool windowfocus --sync "$window"
type_keys settings 5
await_key settings
battlefield=$(last_wait settings)
looks settings "$battlefield" "$corner"
# The note goes by itself, and the F12 note with it; the title still names F12.
looks settings-gone "$battlefield"
title_says "F12: menu" || fail "the title no longer says F12: menu"
# The menu opened once is kept, and the title says no more of F12.
xdotool key F12
xdotool key F12
within grep -qx "menu-opened = on" "$settings" || fail "the opened menu is not kept"
within not title_says "F12: menu" || fail "the title still says F12: menu"
kill -TERM "$pid"
said=$(cat "$WORK/settings.err")
expect_end settings 0 "$said"
[[ $said == "moonbarr: $settings:1: "*" ... and 1 more" ]] ||
  fail "the settings' line is not one line naming the first: $said"
# Said once: the bad lines are commented with their reasons.
grep -q "^# volume = loud  (not used: " "$settings" && grep -q "^# what is this  (not used: " "$settings" ||
  fail "the bad lines are not commented: $(cat "$settings")"
start_game again --seed 1 --scale 1
await_key again
title_says "F12: menu" && fail "the title says F12: menu once the menu was opened"
kill -TERM "$pid"
expect_end again 0

echo "every message showed in its panel over the picture and ended as it should"
