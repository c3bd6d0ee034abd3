#!/usr/bin/env bash
# The Windows program under Wine plays a network series with the Linux program on the
# loopback address, headless, each from the keys of its own person: once the Linux program
# hosts and the Windows program joins, once the other way round; directly, or with RELAY (the
# Linux relay program) through a relay started here, over ws://. Both sides of both series
# must take the same pictures at every key wait and record the same replay.
# Usage: network_test.sh WINE_RUN DEPS WINDOWS_PROGRAM [LINUX_PROGRAM [RELAY]]
# Without the Linux program there is no one to play: the test is skipped (77).
set -euo pipefail
wine_run=$1
deps=$2
windows=$3
linux=${4:-}
relay=${5:-}
[[ -n $linux ]] || { echo "no Linux program to play against: skipped"; exit 77; }
WORK=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "$*" >&2
  exit 1
}
# Every wait has a minute's ceiling, so that a loaded machine still passes.
ceiling=60
# A guest through a relay keeps its seat's token in the state folder: the test's own.
export XDG_STATE_HOME=$WORK/state

# Two games of seed 15 at one keyboard ("space 9 enter*40 y enter*40 n space"), split into the
# keys each machine's person types at his own player's key waits.
seed=15
host_keys='space 9 enter*29 y enter*29 n space'
guest_keys='enter*22 space'

# run SIDE PROGRAM ARGUMENTS...: starts the program in the background, its standard output
# in $WORK/SIDE.out and its standard error in $WORK/SIDE.err.
run() {
  local side=$1 program=$2
  shift 2
  if [[ $program == windows ]]; then
    "$wine_run" "$deps" "$windows" --headless "$@" >"$WORK/$side.out" 2>"$WORK/$side.err" &
  else
    "$linux" --headless "$@" >"$WORK/$side.out" 2>"$WORK/$side.err" &
  fi
  pids+=($!)
}

# await PID SIDE WHO: the program's exit status, which must be 0 and come within the ceiling.
await() {
  local pid=$1 side=$2 who=$3 waited=0
  while kill -0 "$pid" 2>/dev/null; do
    ((waited++ < ceiling * 10)) || fail "the $who still plays after $ceiling s: $(cat "$WORK/$side.err")"
    sleep 0.1
  done
  wait "$pid" || fail "the $who ended with $?: $(cat "$WORK/$side.err")"
}

# The relay, when there is one, on a free port of the loopback address.
meeting=()
if [[ -n $relay ]]; then
  "$relay" --listen 127.0.0.1:0 >"$WORK/relay.out" 2>"$WORK/relay.err" &
  pids+=($!)
  waited=0
  until grep -q 'listening on' "$WORK/relay.out"; do
    kill -0 "${pids[-1]}" 2>/dev/null || fail "the relay ended: $(cat "$WORK/relay.err")"
    ((waited++ < ceiling * 10)) || fail "the relay did not say where it listens"
    sleep 0.1
  done
  meeting=(--relay "ws://127.0.0.1:$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$WORK/relay.out")")
fi

# series NAME HOST_PROGRAM GUEST_PROGRAM: one series, in $WORK/NAME-host and $WORK/NAME-guest.
series() {
  local name=$1 host=$2 guest=$3 waited=0 line
  local where=(127.0.0.1:0)
  [[ -z $relay ]] || where=("${meeting[@]}")
  run "$name-host" "$host" --host "${where[@]}" --seed "$seed" --keys "$host_keys" \
    --snapshots "$WORK/$name-host" --record "$WORK/$name-host.txt"
  local host_pid=$!
  # The host's first line says where it waits and the code to join with.
  until line=$(head -n 1 "$WORK/$name-host.out" 2>/dev/null) && [[ $line == *", code "* ]]; do
    kill -0 "$host_pid" 2>/dev/null || fail "the $host host ended: $(cat "$WORK/$name-host.err")"
    ((waited++ < ceiling * 10)) || fail "the $host host did not say where it waits"
    sleep 0.1
  done
  line=${line%$'\r'}
  local code=${line##*, code }
  if [[ -n $relay ]]; then
    where=("$code" "${meeting[@]}")
  else
    local port=${line#waiting for a player on port }
    where=("127.0.0.1:${port%%,*}" --code "$code")
  fi
  run "$name-guest" "$guest" --join "${where[@]}" \
    --keys "$guest_keys" --snapshots "$WORK/$name-guest" --record "$WORK/$name-guest.txt"
  await $! "$name-guest" "$guest guest"
  await "$host_pid" "$name-host" "$host host"
  [[ ! -s $WORK/$name-host.err && ! -s $WORK/$name-guest.err ]] ||
    fail "lines on standard error: $(cat "$WORK/$name-host.err" "$WORK/$name-guest.err")"
}

series linux-hosts linux windows
series windows-hosts windows linux

pictures=$(ls "$WORK/linux-hosts-host" | wc -l)
((pictures > 60)) || fail "only $pictures pictures of two games"
for side in linux-hosts-guest windows-hosts-host windows-hosts-guest; do
  diff -r "$WORK/linux-hosts-host" "$WORK/$side" >/dev/null ||
    fail "the pictures of $side differ from the Linux host's"
  cmp -s "$WORK/linux-hosts-host.txt" "$WORK/$side.txt" ||
    fail "the record of $side differs from the Linux host's:
$(diff "$WORK/linux-hosts-host.txt" "$WORK/$side.txt" | head -n 20)"
done
echo "the Windows and the Linux program played two series${relay:+ through a relay}, each host" \
  "once: $pictures pictures each"
