# What the window tests share: starting the real program on the virtual display, finding
# its window, and checking how it ended. Sourced with MOONBARR and WORK set.

# The player's settings and pictures stay out of it: the program keeps its own in WORK.
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK/home
mkdir -p "$HOME"

fail() {
  echo "$*" >&2
  exit 1
}

# start_game NAME [moonbarr options...]: starts the program with standard error in
# $WORK/NAME.err; sets pid, and window once the window is there.
start_game() {
  local name=$1
  shift
  "$MOONBARR" "$@" 2>"$WORK/$name.err" &
  pid=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name "^Moonbarr" 2>/dev/null | head -n 1) && [[ -n $window ]] && return
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "$name: no window appeared: $(cat "$WORK/$name.err")"
}

# expect_end NAME STATUS [LINE]: the program started as NAME ends within 10 s with STATUS,
# and standard error holds LINE alone (nothing when LINE is not given).
expect_end() {
  local name=$1 expected=$2 line=${3:-} status=0
  timeout 10 tail --pid="$pid" -f /dev/null || fail "$name: the program did not end"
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
  sleep 1
}
stop_window_manager() {
  kill "$wm"
  wait "$wm" || true
}
