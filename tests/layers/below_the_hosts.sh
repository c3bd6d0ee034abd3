#!/usr/bin/env bash
# Nothing of the platform below the hosts. In the folders of the libraries below them (the
# machine, the game, the subsystems, the flow, the computer):
# - every include is a header of standard C++ or of these libraries: no SDL, libpng, POSIX,
#   Windows or emscripten header, which the compiler would find on its own search path;
# - every source ends its includes with a guard (machine/forbidden.h, or game/forbidden.h,
#   which includes it), under which a clock, a sleep or a random device does not compile;
# - a header, which no guard covers, uses none of the names the guard forbids;
# - no file names a device (/dev/urandom), which the compiler cannot see in a string.
# Each fault is one line, FILE:LINE: what; the status is 1 if there is one.
# Usage: below_the_hosts.sh ROOT FOLDER...   (files are named from ROOT)
set -euo pipefail
root=$1
shift
folders=("$@")

guard=
for folder in "${folders[@]}"; do
  [[ -f $folder/include/machine/forbidden.h ]] && guard=$folder/include/machine/forbidden.h
done
[[ -n $guard ]] || { echo "no machine/forbidden.h in ${folders[*]}" >&2; exit 1; }
# The forbidden names, as the guard defines them: NAME(...) for a call, NAME for any use.
names=$(sed -n 's/^#define \([A-Za-z_0-9]*\)\((\.\.\.)\)\{0,1\} .*/\1\2/p' "$guard")

mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
awk -v root="$root/" -v guard="$guard" -v names="$names" \
    -v folderList="$(printf '%s\n' "${folders[@]}")" -v fileList="$(printf '%s\n' "${files[@]}")" '
function fault(path, line, what) {
  printf "%s:%d: %s\n", substr(path, length(root) + 1), line, what
  faults++
}
function ownHeader(name,   i) {
  if (name ~ /^\// || name ~ /(^|\/)\.\.\//) return 0
  if ((directory "/" name) in known) return 1
  for (i = 1; i <= folderCount; i++) if ((folder[i] "/include/" name) in known) return 1
  return 0
}
function endOfFile() {
  if (current ~ /\.cpp$/ && lastInclude !~ /(^|\/)forbidden\.h$/) {
    fault(current, lastLine, "the last include is not the guard, machine/forbidden.h or game/forbidden.h")
  }
}
BEGIN {
  folderCount = split(folderList, folder, "\n")
  fileCount = split(fileList, file, "\n")
  for (i = 1; i <= fileCount; i++) known[file[i]] = 1
  nameCount = split(names, name, "\n")
  for (i = 1; i <= nameCount; i++) {
    called = sub(/\(\.\.\.\)$/, "", name[i])
    pattern[i] = "(^|[^A-Za-z0-9_])" name[i] (called ? "[ \t]*\\(" : "([^A-Za-z0-9_]|$)")
  }
}
FNR == 1 {
  endOfFile()
  current = FILENAME
  directory = FILENAME
  sub(/\/[^\/]*$/, "", directory)
  lastInclude = ""
  lastLine = 1
}
{
  code = $0
  sub(/\/\/.*/, "", code)
  if (match(code, /^[ \t]*#[ \t]*include[ \t]*/)) {
    included = substr(code, RLENGTH + 1)
    if (included ~ /^<[^>]*>/) {
      included = substr(included, 2, index(included, ">") - 2)
      if (included !~ /^[a-z_0-9]+$/) {
        fault(FILENAME, FNR, "<" included "> is not a header of standard C++: nothing of the platform below the hosts")
      }
    } else if (included ~ /^"[^"]*"/) {
      included = substr(included, 2)
      included = substr(included, 1, index(included, "\"") - 1)
      if (!ownHeader(included)) {
        fault(FILENAME, FNR, "\"" included "\" is not a header of the libraries below the hosts")
      }
    } else {
      fault(FILENAME, FNR, "an include this check cannot read")
    }
    lastInclude = included
    lastLine = FNR
  }
  if (code ~ /\/dev\//) fault(FILENAME, FNR, "a device file: nothing of the platform below the hosts")
  if (FILENAME ~ /\.h$/ && FILENAME != guard) {
    for (i = 1; i <= nameCount; i++) {
      if (code ~ pattern[i]) fault(FILENAME, FNR, name[i] " is forbidden below the hosts (see machine/forbidden.h)")
    }
  }
}
END {
  endOfFile()
  if (faults) {
    printf "%d fault%s: the libraries below the hosts must know no platform\n", faults, faults == 1 ? "" : "s"
    exit 1
  }
}' "${files[@]}"
