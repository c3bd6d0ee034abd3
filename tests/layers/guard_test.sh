#!/usr/bin/env bash
# The guard below the hosts (machine/forbidden.h) stops each clock, sleep and random device
# at compile time, with an error that names what to use instead, while the headers included
# before it and the game's own names (a member called clock or random) still compile.
# Usage: guard_test.sh COMPILER MACHINE_INCLUDE_DIR
set -euo pipefail
compiler=$1
include=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# use | what its error names
cases=$(
  cat <<'END'
std::this_thread::sleep_for(std::chrono::milliseconds(1))|use_Pause_or_Host_SleepUntil_instead_of_sleep_for
std::this_thread::sleep_until(std::chrono::steady_clock::time_point{})|instead_of_sleep_until
usleep(1000)|use_Pause_or_Host_SleepUntil_instead_of_usleep
sleep(1)|use_Pause_or_Host_SleepUntil_instead_of_sleep
timespec t{}; nanosleep(&t, nullptr)|instead_of_nanosleep
(void)std::chrono::system_clock::now()|use_SecondsSinceMidnight_or_Host_Now_instead_of_system_clock
using namespace std::chrono; (void)steady_clock::now()|instead_of_steady_clock
(void)std::chrono::high_resolution_clock::now()|instead_of_high_resolution_clock
(void)std::time(nullptr)|use_SecondsSinceMidnight_DateText_or_TimeText_instead_of_time
(void)std::clock()|instead_of_clock
timespec t{}; clock_gettime(CLOCK_MONOTONIC, &t)|instead_of_clock_gettime
std::random_device device; (void)device()|use_Random_RandomInt_or_TimeOfDaySeed_instead_of_random_device
(void)std::rand()|use_Random_or_RandomInt_instead_of_rand
END
)

# One source, compiled once: the headers, the guard, what must still compile (Fine), and each
# use in a function of its own (Use1, Use2, ...).
{
  printf '#include <%s>\n' chrono ctime cstdlib random thread time.h unistd.h
  printf '#include "machine/forbidden.h"\n'
  printf 'struct Machine { int clock = 0; int random = 0; };\n'
  printf 'int Fine(Machine m) { return m.clock + m.random; }\n'
  number=0
  while IFS='|' read -r use _; do
    number=$((number + 1))
    printf 'void Use%d() { %s; }\n' "$number" "$use"
  done <<<"$cases"
} >"$work/use.cpp"
LC_ALL=C "$compiler" -std=c++20 -fsyntax-only -I"$include" "$work/use.cpp" 2>"$work/errors" || true
# Each function's errors, one line each: NAME: error...
awk '/In function / { name = $0; sub(/.*In function [^ ]* /, "", name); sub(/\(.*/, "", name) }
     / error: / { print name ": " $0 }' "$work/errors" >"$work/by-function"

failed=0
number=0
while IFS='|' read -r use service; do
  number=$((number + 1))
  if ! grep -q "^Use$number: .*$service" "$work/by-function"; then
    echo "under the guard, $use compiles, or its error does not name $service" >&2
    failed=1
  fi
done <<<"$cases"
if grep -q -v '^Use[0-9]*: ' "$work/by-function"; then
  echo "the guard stops code that uses none of its names:" >&2
  grep -v '^Use[0-9]*: ' "$work/by-function" >&2
  failed=1
fi
exit "$failed"
