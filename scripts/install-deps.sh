#!/usr/bin/env bash
# Installs whatever the build and the tests need and is missing: Debian packages with
# apt-get, and the browser test's driver from the npm registry as package-lock.json pins it.
# With the argument windows, also what the Windows build needs. Running it again changes
# nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake make pkg-config
  libsdl2-dev
  # the relay's HTTP and WebSocket: Boost.Beast and Asio; its tests: systemd's checks of its
  # service, and nginx in front of it with a certificate of openssl's
  libboost-dev systemd nginx openssl
  libgtest-dev libbenchmark-dev
  # the reference decoders that check the game's own PNG encoder in the tests
  libpng-dev zlib1g-dev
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
  # the browser build and its tests: emscripten (with GoogleTest's sources for the unit
  # tests as WebAssembly), node (with acorn for emscripten's tools) and Chromium
  emscripten googletest nodejs node-acorn chromium
)
if [[ ${1:-} == windows ]]; then
  packages+=(
    # the cross compiler (its -posix variant: the -win32 one has no std::thread in GCC 12),
    # Wine to run the build's programs and tests, NSIS for the installer, icoutils for the
    # icon, and dpkg-dev to unpack Debian's source packages of the libraries
    g++-mingw-w64-x86-64-posix wine wine64 nsis icoutils dpkg-dev
  )
fi
# Some node packages bring npm with them; Debian's keeps it apart.
command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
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
installed() {
  node -e '
    const lock = require("./package-lock.json").packages;
    const have = require("./node_modules/.package-lock.json").packages;
    const same = (name) => !name || (have[name] || {}).integrity === lock[name].integrity;
    process.exit(Object.keys(lock).every(same) ? 0 : 1);' 2>/dev/null
}
if ! installed; then
  echo "Installing the browser test's node packages" >&2
  if ! npm ci --no-audit --no-fund --loglevel=error >&2; then
    echo "Could not install the node packages of package-lock.json" >&2
    exit 1
  fi
fi
