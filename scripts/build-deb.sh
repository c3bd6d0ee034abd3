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
