#!/usr/bin/env bash
# No host reads the game's or the machine's globals. A host (and all it shares: the play
# session, the key feeder, the network game, the pictures, main) is told of each key wait
# and each shell, and handed the running machine (MachineView); it reads nothing else of
# them. So in the hosts' compiled objects, as the linker sees them (a read through an inline
# function or a template counts; a host's own variable called state does not), no reference
# to a global variable of the libraries below the hosts (the game's `state`, the machine's
# one machine) nor to a function of theirs that reads one, itself or through the functions
# it calls (Keyboard(), ScreenVersion(), CaptureScreen(), the game's services, a computer's
# key from the global state...). The one way in is RunGame, which runs the game and tells
# the host what it needs.
# Each fault is one line, FILE:LINE: what (the object where it has no line); the status is 1
# if there is one.
# Usage: hosts_read_no_globals.sh BELOW_THE_HOSTS_LIBRARY... -- HOST_LIBRARY_OR_OBJECT...
set -euo pipefail
below=()
while [[ $1 != -- ]]; do
  below+=("$1")
  shift
done
shift
hosts=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Name: a symbol as the disassembly writes it; a file's own (in an anonymous namespace, or
# a section, through which the compiler reaches a file's own variables) named with its
# object, so that two files' of one name stay apart.
name_of='
function name_of(symbol) {
  sub(/[-+]0x[0-9a-f]+$/, "", symbol)
  return symbol ~ /\(anonymous namespace\)|^\./ ? object ":" symbol : symbol
}
/file format/ { object = $1; sub(/:$/, "", object) }'

# The globals: the variables that change, the program's or a file's own (the machine's one
# machine); not the constants, nor what the compiler makes (guards).
objdump -t -C "${below[@]}" 2>/dev/null | awk "$name_of"'
$0 ~ / O \.(bss|data|tbss|tdata)(\.|[ \t])/ && $0 !~ /\.data\.rel\.ro/ {
  symbol = $0
  sub(/^.* O [^ \t]+[ \t]+[0-9a-f]+[ \t]+/, "", symbol)
  if (symbol !~ /^moonbarr::/) next
  print name_of(symbol)
  section = $0
  sub(/^.* O /, "", section)
  sub(/[ \t].*/, "", section)
  if ($2 == "l") print name_of(section)
}' >"$work/variables"
grep -q '^moonbarr::state$' "$work/variables" || { echo "no moonbarr::state below the hosts" >&2; exit 1; }

# The functions below the hosts that read a global, through any call below the hosts but
# RunGame's.
objdump -dr -C --no-show-raw-insn "${below[@]}" 2>/dev/null | awk -v variablesFile="$work/variables" "$name_of"'
# An instruction names its target after it; when a relocation follows, the linker fills in
# the target, and the one named is only where the next instruction lies.
function edge(target) {
  target = name_of(target)
  if (target != function_) callers[target] = callers[target] SUBSEP function_
}
/^[0-9a-f]+ <.*>:$/ {
  if (pending != "") edge(pending)
  pending = ""
  function_ = $0
  sub(/^[0-9a-f]+ </, "", function_)
  sub(/>:$/, "", function_)
  function_ = name_of(function_)
  next
}
match($0, /R_[A-Z0-9_]+[ \t]+/) {
  pending = ""
  edge(substr($0, RSTART + RLENGTH))
  next
}
{
  if (pending != "") edge(pending)
  pending = ""
  if (match($0, / <.*>$/)) pending = substr($0, RSTART + 2, RLENGTH - 3)
}
END {
  if (pending != "") edge(pending)
  while ((getline variable < variablesFile) > 0) {
    found[variable] = 1
    list[++count] = variable
  }
  for (i = 1; i <= count; i++) {
    if (list[i] ~ /^moonbarr::RunGame\(/) continue
    n = split(callers[list[i]], caller, SUBSEP)
    for (j = 2; j <= n; j++) {
      if (!(caller[j] in found)) {
        found[caller[j]] = 1
        list[++count] = caller[j]
      }
    }
  }
  for (i = 1; i <= count; i++) if (list[i] !~ /^moonbarr::RunGame\(/) print list[i]
}' >"$work/readers"

# The hosts' references to them: none, as nm sees at once; or each with the source line
# where the object has one.
nm -u -C "${hosts[@]}" 2>/dev/null | sed -n 's/^ *U //p' | sort -u | grep -q -F -x -f "$work/readers" ||
  exit 0
objdump -dlr -C --no-show-raw-insn "${hosts[@]}" 2>/dev/null | awk -v readersFile="$work/readers" '
BEGIN { while ((getline name < readersFile) > 0) reader[name] = 1 }
/file format/ { object = $1; sub(/:$/, "", object); where = object; next }
/^\/.*:[0-9]+/ { where = $1; next }
match($0, /R_[A-Z0-9_]+[ \t]+/) {
  symbol = substr($0, RSTART + RLENGTH)
  sub(/[-+]0x[0-9a-f]+$/, "", symbol)
  if (symbol in reader && !((where, symbol) in said)) {
    said[where, symbol] = 1
    printf "%s: reads %s, which is or reads a global below the hosts; a host reads only what it is told and the MachineView it is handed\n", where, symbol
    faults++
  }
}
END {
  if (faults) {
    printf "%d fault%s: a host reads the game'"'"'s or the machine'"'"'s globals\n", faults, faults == 1 ? "" : "s"
    exit 1
  }
}'
