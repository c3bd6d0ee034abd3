#!/usr/bin/env bash
# Builds the Debian package of this tree in build-deb/ and checks it with lintian, which must
# find no error and no warning. The build log is build-deb/build.log.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-deb
rm -rf "$out"
mkdir -p "$out/moonbarr"
# The tree as git sees it: tracked and new files, none that git ignores.
git ls-files -z --cached --others --exclude-standard |
  xargs -0 cp --parents --no-dereference -t "$out/moonbarr"
if ! (cd "$out/moonbarr" && dpkg-buildpackage -us -uc -b -j"$(nproc)") >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  echo "the package did not build; the whole log is $out/build.log" >&2
  exit 1
fi
lintian --fail-on error,warning "$out"/moonbarr_*.changes

# The documents the manual page names are in the package, by the names the package gives them.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$out"/moonbarr_*.deb "$tree"
named=$(zcat "$tree/usr/share/man/man6/moonbarr.6.gz" |
  sed -n 's|.*\\fI\(/usr/share/doc/[^ ]*\)\\fR.*|\1|p' | sed 's/\\-/-/g' | sort -u)
[[ -n $named ]] || { echo "the manual page names no installed document" >&2; exit 1; }
for path in $named; do
  [[ -f $tree$path ]] || { echo "the manual page names $path: not in the package" >&2; exit 1; }
done
