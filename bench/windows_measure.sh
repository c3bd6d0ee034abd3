#!/usr/bin/env bash
# Measures the Windows program under Wine beside the Linux program, in one run on one
# virtual display (1920 x 1080, 24-bit, openbox): the time from exec to the window's first
# content (the title), and the processor both take while the title waits for a key, over
# 10 s. Wine's server and services run before the Windows program starts, as Windows'
# own would, and each program starts once unmeasured; the Windows program's processor adds
# the server's to its own.
# Usage: bench/windows_measure.sh XMEASURE LINUX_PROGRAM [RUNS]
#   XMEASURE: an xmeasure program (exec to MapNotify and to first non-black content);
#   the Windows program is build-windows/src/moonbarr.exe, with the libraries of
#   scripts/windows-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
xmeasure=$(realpath "$1")
linux=$(realpath "$2")
runs=${3:-5}
MOONBARR_WINDOWS_DEPS=$(scripts/windows-deps.sh)
work=$(mktemp -d)
export MOONBARR_WINEPREFIX=$work/prefix XMEASURE=$xmeasure LINUX=$linux RUNS=$runs WORK=$work
export WINE_RUN=$PWD/cmake/wine-run.sh DEPS=$MOONBARR_WINDOWS_DEPS
export WINDOWS=$PWD/build-windows/src/moonbarr.exe
trap '"$WINE_RUN" "$DEPS" --stop 2>/dev/null; rm -rf "$work"' EXIT
# The prefix is made and saved first, as an installed Wine's is: the first session of a new
# prefix takes some 12 s to open each window.
"$WINE_RUN" "$DEPS" --start
"$WINE_RUN" "$DEPS" --stop

xvfb-run -a -s "-screen 0 1920x1080x24" bash -euo pipefail -c '
  # Wine draws on the display its services find when they start.
  "$WINE_RUN" "$DEPS" --start
  openbox --sm-disable >/dev/null 2>&1 &
  sleep 1
  ticks=$(getconf CLK_TCK)
  # The processor time of the processes, in clock ticks.
  cpu() { local total=0 p; for p in "$@"; do
    total=$((total + $(awk "{print \$14 + \$15}" /proc/$p/stat))); done; echo $total; }
  server=$(for p in $(pgrep -x wineserver64); do
    tr "\0" "\n" </proc/$p/environ | grep -qx "WINEPREFIX=$MOONBARR_WINEPREFIX" && echo $p; done)
  # measure NAME COMMAND...: one start, then 10 s at the title.
  measure() {
    local name=$1
    shift
    local line pid
    line=$("$XMEASURE" start "$@" --seed 1 --mute --scale 2)
    [[ $name == warmup ]] && { kill "$(awk "{print \$2}" <<<"$line")"; sleep 1; return; }
    pid=$(awk "{print \$2}" <<<"$line")
    sleep 2
    # Under Wine the process started runs moonbarr.exe itself; the server works beside it.
    local helper=${server:-}
    [[ $name == windows ]] || helper=
    local before after helperBefore helperAfter
    before=$(cpu $pid)
    helperBefore=$(cpu $helper)
    sleep 10
    after=$(cpu $pid)
    helperAfter=$(cpu $helper)
    echo "$name $(awk "{print \$6, \$8}" <<<"$line") $(( (after - before) * 1000 / ticks ))" \
      "$(( (helperAfter - helperBefore) * 1000 / ticks ))" >>"$WORK/figures"
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    sleep 1
  }
  measure warmup "$LINUX"
  measure warmup "$WINE_RUN" "$DEPS" "$WINDOWS"
  for run in $(seq "$RUNS"); do
    measure linux "$LINUX"
    measure windows "$WINE_RUN" "$DEPS" "$WINDOWS"
  done
'
echo "program map_ms content_ms cpu_ms_in_10s wineserver_cpu_ms_in_10s (each run)"
grep -v warmup "$work/figures"
for name in linux windows; do
  for column in 2 3 4 5; do
    grep "^$name " "$work/figures" | awk -v c=$column '{print $c}' | sort -n |
      awk -v n="$name" -v c=$column '{v[NR]=$1} END {print n, "column", c, "median", v[int((NR+1)/2)]}'
  done
done
