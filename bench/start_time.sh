#!/usr/bin/env bash
# The start as a player sees it, against the machine the game imitates: the time from exec
# to the first content of the game's window (its first pixels that are not black) and, in
# the same run on the same virtual display, to DOSBox's at its prompt (Debian's dosbox, its
# default configuration). The two alternate, round after round, after one unmeasured start
# of each; both run with a fresh home folder of their own and their default sound. Prints
# every round, each side's median, and the game's median over DOSBox's.
#
# xmeasure (an X client, given as its C source) execs each program, waits for its window to
# be mapped and then looks at the window's pixels every millisecond.
#
# Usage: bench/start_time.sh XMEASURE_C [PROGRAM] [ROUNDS]
#   PROGRAM  the game (build-play/src/moonbarr, which ./run.sh play builds, by default)
#   ROUNDS   rounds of each (7 by default, at least 5)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ $# -lt 1 || $# -gt 3 ]]; then
  sed -n '12,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
source_file=$1
program=${2:-$root/build-play/src/moonbarr}
rounds=${3:-7}
[[ -f $source_file ]] || { echo "start_time.sh: no xmeasure source $source_file" >&2; exit 2; }
[[ -x $program ]] || { echo "start_time.sh: no program $program (./run.sh play builds it)" >&2; exit 2; }
[[ $rounds =~ ^[0-9]+$ && $rounds -ge 5 ]] || { echo "start_time.sh: ROUNDS must be 5 or more" >&2; exit 2; }

if [[ -z ${MOONBARR_START_DISPLAY:-} ]]; then
  "$root/scripts/install-deps.sh" start
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  gcc -O2 -o "$work/xmeasure" "$source_file" -lX11 -lXext -lXtst
  # The rest on a virtual display of its own.
  MOONBARR_START_DISPLAY=1 MOONBARR_START_WORK=$work \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$source_file" "$program" "$rounds"
  exit
fi

work=$MOONBARR_START_WORK
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config
mkdir -p "$HOME"

# Starts a program under xmeasure, ends it, and prints its milliseconds to first content.
measure() {
  local line pid
  line=$("$work/xmeasure" start "$@")
  pid=$(sed -n 's/^pid \([0-9]*\) .*/\1/p' <<<"$line")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
  local content
  content=$(sed -n 's/.* content_ms \([0-9.]*\) .*/\1/p' <<<"$line")
  [[ -n $content ]] || { echo "start_time.sh: $1 showed nothing in 15 s: $line" >&2; exit 1; }
  echo "$content"
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

measure "$program" >/dev/null
measure dosbox >/dev/null
game=()
emulator=()
printf '%-6s %12s %12s\n' round "game ms" "DOSBox ms"
for round in $(seq "$rounds"); do
  game+=("$(measure "$program")")
  emulator+=("$(measure dosbox)")
  printf '%-6s %12s %12s\n' "$round" "${game[-1]}" "${emulator[-1]}"
done
game_median=$(printf '%s\n' "${game[@]}" | median)
emulator_median=$(printf '%s\n' "${emulator[@]}" | median)
printf '%-6s %12s %12s\n' median "$game_median" "$emulator_median"
ratio=$(awk -v g="$game_median" -v d="$emulator_median" 'BEGIN { printf "%.2f", g / d }')
echo "the game's first content over DOSBox's: $ratio"
