#!/usr/bin/env bash
# Installs what the named tasks need and is missing: Debian packages with apt-get, and the
# browser test's driver from the npm registry as package-lock.json pins it. run.sh names the
# groups each of its commands needs; with nothing missing the check is one dpkg-query (and,
# for the browser, one node). Running it again changes nothing.
#   scripts/install-deps.sh GROUP...   groups: play test bench web browser package start
set -euo pipefail
cd "$(dirname "$0")/.."

# Building the game and playing it.
group_play=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libpng-dev
)
# The native build of everything and its tests.
group_test=(
  make
  libgtest-dev
  # the check of the manual page's formatting
  groff-base
  # the end-to-end test of the window: a virtual display, typed keys, a window capture and
  # its properties
  xvfb xdotool x11-apps x11-utils
  # fullscreen under a window manager, in the window test and the window measurements
  openbox
  # the install tree's test: the desktop's validators
  desktop-file-utils appstream
)
# The benchmarks.
group_bench=(
  libbenchmark-dev
)
# The browser build: emscripten (with GoogleTest's sources for the unit tests as
# WebAssembly) and node (with acorn for emscripten's tools), which serves the page too.
group_web=(
  make cmake
  emscripten googletest nodejs node-acorn
)
# The browser test: Chromium, driven by the node packages of package-lock.json.
group_browser=(
  nodejs chromium
)
# The Debian package: debhelper, lintian, and git to copy the tree.
group_package=(
  dpkg-dev debhelper lintian git
)
# The start-time measurement against DOSBox on a virtual display, and its X client.
group_start=(
  xvfb dosbox gcc libx11-dev libxext-dev libxtst-dev
)

groups="play test bench web browser package start"
if [[ $# -eq 0 ]]; then
  echo "usage: scripts/install-deps.sh GROUP...  (groups: $groups)" >&2
  exit 2
fi
packages=()
for group in "$@"; do
  if [[ " $groups " != *" $group "* ]]; then
    echo "install-deps.sh: no group '$group' (groups: $groups)" >&2
    exit 2
  fi
  declare -n list="group_$group"
  packages+=("${list[@]}")
  unset -n list
done
# Some node packages bring npm with them; Debian's keeps it apart.
if [[ " $* " == *" browser "* ]] && ! command -v npm >/dev/null; then packages+=(npm); fi

# One look at dpkg's database for them all: "ii" is installed.
declare -A installed=()
while read -r status package; do
  [[ $status == ii ]] && installed[$package]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
  [[ -n ${installed[$package]:-} || " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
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
fi

# The browser test's driver, exactly as package-lock.json has it. It drives the system's
# Chromium and downloads no browser.
[[ " $* " == *" browser "* ]] || exit 0
node_packages_current() {
  node -e '
    const lock = require("./package-lock.json").packages;
    const have = require("./node_modules/.package-lock.json").packages;
    const same = (name) => !name || (have[name] || {}).integrity === lock[name].integrity;
    process.exit(Object.keys(lock).every(same) ? 0 : 1);' 2>/dev/null
}
if ! node_packages_current; then
  echo "Installing the browser test's node packages" >&2
  if ! npm ci --no-audit --no-fund --loglevel=error >&2; then
    echo "Could not install the node packages of package-lock.json" >&2
    exit 1
  fi
fi
