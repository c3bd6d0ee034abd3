# What the window tests share: starting the real program on the virtual display, finding
# its window, and checking how it ended. Sourced with MOONBARR and WORK set.

# The player's settings and pictures stay out of it: the program keeps its own in WORK.
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK/home
mkdir -p "$HOME"
# The menu has been opened: the note in the corner that F12 opens it would cover the pictures
# the tests compare. window_messages.sh looks at the note with settings of its own.
mkdir -p "$XDG_CONFIG_HOME/moonbarr"
echo "menu-opened = yes" >"$XDG_CONFIG_HOME/moonbarr/settings.conf"

fail() {
  echo "$*" >&2
  exit 1
}

# within COMMAND...: whether the command succeeds within a minute, tried every 50 ms. Every
# wait of the window's tests is such a ceiling on a condition, generous enough for a loaded
# machine, and never a measure of how fast the program is.
within() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# start_game NAME [moonbarr options...]: starts the program with standard error in
# $WORK/NAME.err, a snapshot at each key wait in $WORK/NAME.waits and the keys it takes
# recorded in $WORK/NAME.replay; sets pid, and window once the window is there.
start_game() {
  local name=$1
  shift
  "$MOONBARR" --snapshots "$WORK/$name.waits" --record "$WORK/$name.replay" "$@" \
    2>"$WORK/$name.err" &
  pid=$!
  window=
  within found_window && [[ -n $window ]] || fail "$name: no window appeared: $(cat "$WORK/$name.err")"
}
found_window() {
  window=$(xdotool search --name "^Moonbarr" 2>/dev/null | head -n 1) && [[ -n $window ]] && return
  kill -0 "$pid" 2>/dev/null || return 0
  return 1
}

# The program started as NAME, or the network's programs host and guest, leave a snapshot at
# each key wait in $WORK/NAME.waits and record each key taken in $WORK/NAME.replay. A key
# wait empties the keyboard's buffer before it takes a key, so that a key is typed once its
# wait has begun, never ahead.
# key_waits NAME, keys_taken NAME: how many key waits it has begun, and keys taken.
key_waits() {
  find "$WORK/$1.waits" -maxdepth 1 -name '[0-9]*.png' 2>/dev/null | wc -l
}
keys_taken() {
  grep -c "^keys" "$WORK/$1.replay" 2>/dev/null || true
}
# await_key NAME: returns once it waits for a key after every key it has taken.
await_key() {
  within waits_for_key "$1" || fail "$1: no key wait began after key $(keys_taken "$1")"
}
waits_for_key() {
  (($(key_waits "$1") > $(keys_taken "$1")))
}
# await_taken NAME KEY: returns once the last key it has taken is KEY, as the record names it
# (esc, enter, 5).
await_taken() {
  within took_last "$1" "$2" || fail "$1: $2 was not taken"
}
took_last() {
  [[ $(grep "^keys" "$WORK/$1.replay" | tail -n 1) == "keys $2" ]]
}
# type_keys NAME KEY...: types each key (as xdotool names it) into the focused window once
# the program waits for it, and returns once it has taken the last.
type_keys() {
  local name=$1 key taken
  shift
  for key in "$@"; do
    await_key "$name"
    taken=$(keys_taken "$name")
    xdotool key "$key"
    within took_more "$name" "$taken" || fail "$name: $key was not taken"
  done
}
took_more() {
  (($(keys_taken "$1") > $2))
}

# expect_end NAME STATUS [LINE]: the program started as NAME ends with STATUS, and standard
# error holds LINE alone (nothing when LINE is not given).
expect_end() {
  local name=$1 expected=$2 line=${3:-} status=0
  timeout 60 tail --pid="$pid" -f /dev/null || fail "$name: the program did not end"
  wait "$pid" || status=$?
  [[ $status -eq $expected ]] || fail "$name: ended with $status, not $expected: $(cat "$WORK/$name.err")"
  if [[ -z $line ]]; then
    [[ ! -s $WORK/$name.err ]] || fail "$name: standard error was not empty: $(cat "$WORK/$name.err")"
  else
    [[ $(cat "$WORK/$name.err") == "$line" ]] ||
      fail "$name: standard error was not the one line '$line' but: $(cat "$WORK/$name.err")"
  fi
}

# window_size: the window's size, as WIDTHxHEIGHT.
window_size() {
  xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}'
}

# start_window_manager / stop_window_manager: openbox, for fullscreen and closing as a
# desktop does them.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  within window_manager_runs || fail "the window manager did not start"
}
# Whether a window manager has said that it manages the display.
window_manager_runs() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}
stop_window_manager() {
  kill "$wm"
  wait "$wm" || true
}
