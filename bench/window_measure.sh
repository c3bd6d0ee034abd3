#!/usr/bin/env bash
# Measures the window as a player meets it, on a virtual display of 1920 x 1080 with SDL's
# software renderer: start to the first frames, key to screen for the arrow keys while
# aiming, the processor's share during speed-9 flights, and peak memory. Three setups: the
# default window (1280 x 960), fullscreen under a window manager (openbox), and fullscreen
# on a bare X server. Each setup is played RUNS times; the table gives the medians.
# Usage: bench/window_measure.sh [BUILD_DIR [PROGRAM [RUNS]]]
#   (default: build, BUILD_DIR/src/moonbarr, 3; the probe comes from BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=${2:-$build/src/moonbarr}
runs=${3:-3}
for tool in xvfb-run xdotool openbox python3; do
  command -v "$tool" >/dev/null || { echo "window_measure: $tool is missing" >&2; exit 1; }
done
[[ -x $program && -f $build/bench/libwindow_probe.so ]] ||
  { echo "window_measure: build $build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MOONBARR=$(realpath "$program") PROBE=$PWD/$build/bench/libwindow_probe.so WORK=$work
export RUNS=$runs

xvfb-run -a -s "-screen 0 1920x1080x24" bash -euo pipefail -c '
  # play SETUP [moonbarr options]: a space, 30 arrow keys while aiming, then 4 shots.
  play() {
    local setup=$1 run
    shift
    for run in $(seq "$RUNS"); do play_once "$setup.$run" "$@"; done
  }
  play_once() {
    local setup=$1
    shift
    MOONBARR_PROBE_LOG=$WORK/$setup.log LD_PRELOAD=$PROBE "$MOONBARR" --seed 1 --mute "$@" S9 &
    local pid=$! window=
    for _ in $(seq 100); do
      window=$(xdotool search --name "^Moonbarr" 2>/dev/null | head -n 1) && [[ -n $window ]] && break
      sleep 0.1
    done
    sleep 0.5
    xdotool key space
    sleep 0.7
    for _ in $(seq 30); do
      xdotool key Up
      sleep 0.15
    done
    for _ in $(seq 4); do
      xdotool key Return
      sleep 1.5
    done
    awk "/VmHWM/ {print \$2}" /proc/$pid/status >"$WORK/$setup.hwm"
    xdotool getwindowgeometry "$window" | awk "/Geometry/ {print \$2}" >"$WORK/$setup.size"
    kill -TERM "$pid"
    wait "$pid"
  }
  # One unmeasured start first: a fresh X server answers the very first client slowly.
  play_once warm-up
  play window
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  play fullscreen-wm --fullscreen
  kill "$wm"
  wait "$wm" || true
  play fullscreen-bare --fullscreen
'

python3 - "$work" "$runs" <<'PY'
import statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])

def measure(name):
    marks = [(kind, int(at), int(cpu)) for kind, at, cpu in
             (line.split() for line in open(f"{work}/{name}.log"))]
    start = marks[0][1]
    presents = [(at, cpu) for kind, at, cpu in marks if kind == "p"]
    keys = [(at, cpu) for kind, at, cpu in marks if kind == "k"]
    latencies = []
    for at, _ in keys[1:31]:  # the arrows
        after = [p for p, _ in presents if p > at]
        if after: latencies.append((after[0] - at) / 1e6)
    busy = wall = 0
    for at, cpu in keys[31:]:  # the shots: from the key to the flight's last frame
        end = None
        for p, pcpu in presents:
            if p <= at: continue
            if end and p - end[0] > 150e6: break
            end = (p, pcpu)
        if end:
            busy += end[1] - cpu
            wall += end[0] - at
    return {"first": (presents[0][0] - start) / 1e6, "title": (presents[1][0] - start) / 1e6,
            "key": statistics.median(latencies), "keymax": max(latencies),
            "cpu": 100 * busy / wall, "hwm": int(open(f"{work}/{name}.hwm").read()) / 1024,
            "size": open(f"{work}/{name}.size").read().strip()}

print(f"| setup | window | first frame | title shown | key to screen, median (max) | speed-9 flight, CPU | peak memory |")
print("|---|---|---|---|---|---|---|")
for setup in ("window", "fullscreen-wm", "fullscreen-bare"):
    results = [measure(f"{setup}.{run}") for run in range(1, runs + 1)]
    m = lambda key: statistics.median(r[key] for r in results)
    print(f"| {setup} | {results[0]['size']} | {m('first'):.0f} ms | {m('title'):.0f} ms "
          f"| {m('key'):.1f} ms ({max(r['keymax'] for r in results):.1f}) "
          f"| {m('cpu'):.1f} % | {m('hwm'):.1f} MB |")
PY
