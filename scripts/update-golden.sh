#!/usr/bin/env bash
# Makes the golden pictures again after an intended change to what the game shows (a new
# font, a fix): builds the program, plays every series of tests/golden/cases.txt headless,
# records it into tests/golden/NAME.replay and keeps the snapshots the list names in
# tests/golden/NAME/. A committed picture whose pixels and colours the program still makes
# stays as it is, however the new file is compressed, so that only what the game shows
# differently changes. Review the new pictures before committing them.
#   scripts/update-golden.sh [BUILD_DIR]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
golden=tests/golden
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target moonbarr same_picture -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
moonbarr=$build/src/moonbarr
same_picture=$build/tests/same_picture

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

trim() { local text=$1; text=${text#"${text%%[![:space:]]*}"}; echo "${text%"${text##*[![:space:]]}"}"; }

while IFS='|' read -r name seed tail keys kept; do
  name=$(trim "$name")
  [[ -z $name || $name == \#* ]] && continue
  read -ra tailWords <<<"$tail"
  snapshots=$work/$name
  if ! "$moonbarr" --headless --seed "$(trim "$seed")" --keys "$(trim "$keys")" \
      --record "$golden/$name.replay" --snapshots "$snapshots" "${tailWords[@]}"; then
    echo "update-golden: the series $name does not end normally" >&2
    exit 1
  fi
  last=$(find "$snapshots" -name '*.png' | wc -l)
  committed=$work/$name.committed
  rm -rf "$committed"
  if [[ -d $golden/$name ]]; then mv "$golden/$name" "$committed"; fi
  mkdir -p "$golden/$name"
  for number in $kept; do
    [[ $number == last ]] && number=$last
    picture=$(printf '%04d.png' "$((10#$number))")
    if [[ ! -f $snapshots/$picture ]]; then
      echo "update-golden: the series $name has no snapshot $picture (it has $last)" >&2
      exit 1
    fi
    if [[ -f $committed/$picture ]] &&
        "$same_picture" "$committed/$picture" "$snapshots/$picture" 2>/dev/null; then
      cp "$committed/$picture" "$golden/$name/"
    else
      cp "$snapshots/$picture" "$golden/$name/"
    fi
  done
  echo "$name: $(ls "$golden/$name" | tr '\n' ' ')(of $last)"
done <"$golden/cases.txt"

du -sh "$golden"
git status --short "$golden"
