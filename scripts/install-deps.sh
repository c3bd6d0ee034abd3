#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and is missing. Running it
# again changes nothing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libpng-dev
  libgtest-dev libbenchmark-dev
  # the check of the manual page's formatting
  groff-base
  # the end-to-end test of the window: a virtual display, typed keys, a window capture and
  # its properties
  xvfb xdotool x11-apps x11-utils
  # fullscreen under a window manager, in the window test and the window measurements
  openbox
  # the install tree's test and the Debian package: the desktop's validators, debhelper,
  # lintian, and git to copy the tree
  desktop-file-utils appstream dpkg-dev debhelper lintian git
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${sudo[@]}" apt-get update && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" \
    apt-get install -y --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "Could not install: ${missing[*]}" >&2
  exit 1
fi
