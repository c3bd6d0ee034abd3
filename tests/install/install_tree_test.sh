#!/usr/bin/env bash
# Installs the build as a distribution's package would, into a temporary root with the prefix
# /usr, and checks that every file is where the desktop looks for it and that the desktop's
# own validators accept the desktop entry and the metainfo, and that the documents the manual
# page names are installed where it says.
# Usage: install_tree_test.sh BUILD_DIR SOURCE_DIR APP_ID BINDIR DOCDIR DEBIAN_DOCUMENTS
# (DOCDIR: the documents' folder the build was configured for; DEBIAN_DOCUMENTS: ON when the
# Debian package's tools name and install the change log and the licences)
set -euo pipefail
build=$1
source=$2
id=$3
bindir=$4
configured_docs=$5
debian_documents=$6
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr
docs=$usr/share/doc/moonbarr
fail() {
  echo "$*" >&2
  exit 1
}

[[ -x $usr/$bindir/moonbarr ]] || fail "the program is not in $bindir"
version=$("$usr/$bindir/moonbarr" --version | head -n 1)
version=${version#moonbarr }

desktop=$usr/share/applications/$id.desktop
[[ -f $desktop ]] || fail "no desktop entry $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
for line in "Exec=moonbarr" "Icon=$id" "Exec=moonbarr --computer right" \
  "StartupWMClass=moonbarr"; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks $line"
done

# Every size of the icon theme, each picture as large as its folder says.
for size in 16 32 48 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  [[ -f $icon ]] || fail "no icon $icon"
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{ print $3 * 256 + $4, $7 * 256 + $8 }')
  [[ $width == "$size" && $height == "$size" ]] || fail "$icon is $width x $height"
done

metainfo=$usr/share/metainfo/$id.metainfo.xml
[[ -f $metainfo ]] || fail "no metainfo $metainfo"
verdict=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "$verdict"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not name the desktop entry"
grep -qF "<release version=\"$version\"" "$metainfo" ||
  fail "the metainfo has no release $version"
for image in $(sed -n 's|.*/\([^/]*\.png\)</image>.*|\1|p' "$metainfo"); do
  [[ -f $docs/screenshots/$image ]] || fail "the screenshot $image is not installed"
done

documents=(README.md docs/network.md)
[[ $debian_documents == ON ]] || documents+=(CHANGELOG.md LICENSE LICENSE.font)
for file in "${documents[@]}"; do
  [[ -f $docs/$file ]] || fail "no $file in $docs"
done
if [[ -f $build/man/moonbarr.6 ]]; then
  page=$usr/share/man/man6/moonbarr.6
  [[ -f $page ]] || fail "the manual page is not in section 6"
  # Every document it names is installed there (the Debian package's names are checked by
  # scripts/build-deb.sh on the package), and it names no file of the source tree.
  named=$(sed -n 's/.*\\fI\([^ ]*\)\\fR.*/\1/p' "$page" | sed 's/\\-/-/g' |
    grep -F "$configured_docs/")
  [[ $(wc -l <<<"$named") -ge 3 ]] || fail "the manual page names too few documents: $named"
  if [[ $debian_documents != ON ]]; then
    for path in $named; do
      [[ -f $docs/${path#"$configured_docs"/} ]] || fail "the manual page names $path: not installed"
    done
  fi
  ! grep -n "docs/network.md\|CHANGELOG.md" "$page" | grep -v "$configured_docs" ||
    fail "the manual page names a document of the source tree"
fi

# The Debian package is of the same release.
debian=$(sed -n '1s/^moonbarr (\([^)-]*\).*/\1/p' "$source/debian/changelog")
[[ $debian == "$version" ]] || fail "debian/changelog is at $debian, the program at $version"
echo "the install tree holds the program, desktop entry, icons, metainfo and documents"
