#!/usr/bin/env bash
# Installs what the named tasks need and is missing: Debian packages with apt-get, and the
# browser test's driver and the page's Lighthouse measurement from the npm registry as
# package-lock.json pins them. Run it, or source
# it and call install_deps, as run.sh does for each of its commands (a process fewer).
# The Debian packages are looked up in one dpkg-query; once a group's are all there, a stamp
# in build-deps/ says so until dpkg installs or removes anything or this script changes. The
# browser's node packages are looked at each time. Running it again changes nothing.
#   scripts/install-deps.sh GROUP...   groups: the lists group_NAME below

# Building the game and playing it.
group_play=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev
  # the game's way through a relay, ws:// and wss://: Boost.Beast and Asio, TLS of OpenSSL's
  libboost-dev libssl-dev
)
# The relay, which serves the page and pairs network games: Boost.Beast and Asio.
group_relay=(
  libboost-dev
)
# The native build of everything and its tests.
group_test=(
  make
  libgtest-dev
  # the reference decoders that check the game's own PNG encoder in the tests
  libpng-dev zlib1g-dev
  # the relay's tests: systemd's checks of its service, and nginx in front of it with a
  # certificate of openssl's
  systemd nginx openssl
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
# WebAssembly) and node (with acorn for emscripten's tools).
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
# The Windows build: the cross compiler (its -posix variant: the -win32 one has no
# std::thread in GCC 12), Wine to run the build's programs and tests, NSIS for the
# installer, icoutils for the icon, and dpkg-dev to unpack Debian's source packages of the
# libraries; its tests' virtual display.
group_windows=(
  g++-mingw-w64-x86-64-posix wine wine64 nsis icoutils dpkg-dev xvfb
)
# The start-time measurement against DOSBox on a virtual display, and its X client.
group_start=(
  xvfb dosbox gcc libx11-dev libxext-dev libxtst-dev
)

deps_script=${BASH_SOURCE[0]}
deps_root=${deps_script%/*}/..
[[ $deps_script == */* ]] || deps_root=..

# install_deps GROUP...: returns 2 for a group it does not know, 1 when it cannot install.
install_deps() {
  # Every list above named group_NAME is a group.
  local groups="${!group_@}"
  groups=${groups//group_/}
  if [[ $# -eq 0 ]]; then
    echo "usage: scripts/install-deps.sh GROUP...  (groups: $groups)" >&2
    return 2
  fi
  local group stamp packages=() stamps=()
  for group in "$@"; do
    if [[ " $groups " != *" $group "* ]]; then
      echo "install-deps.sh: no group '$group' (groups: $groups)" >&2
      return 2
    fi
    local -n list="group_$group"
    packages+=("${list[@]}")
    unset -n list
    # The groups not known to be installed since dpkg's last change.
    stamp=$deps_root/build-deps/$group
    [[ $stamp -nt /var/lib/dpkg/status && $stamp -nt $deps_script ]] || stamps+=("$stamp")
  done
  # Some node packages bring npm with them; Debian's keeps it apart.
  if [[ " $* " == *" browser "* ]] && ! command -v npm >/dev/null; then packages+=(npm); fi

  if [[ ${#stamps[@]} -gt 0 ]]; then
    # One look at dpkg's database for them all: "ii" is installed.
    local -A installed=()
    local status package missing=()
    while read -r status package; do
      [[ $status == ii ]] && installed[$package]=1
    done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null ||
      true)
    for package in "${packages[@]}"; do
      [[ -n ${installed[$package]:-} || " ${missing[*]} " == *" $package "* ]] ||
        missing+=("$package")
    done
    if [[ ${#missing[@]} -gt 0 ]]; then
      echo "Installing: ${missing[*]}" >&2
      local sudo=() log
      [[ $(id -u) -eq 0 ]] || sudo=(sudo)
      log=$(mktemp)
      if ! { "${sudo[@]}" apt-get update && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" \
          apt-get install -y --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "Could not install: ${missing[*]}" >&2
        return 1
      fi
      rm -f "$log"
    fi
    mkdir -p "$deps_root/build-deps"
    touch "${stamps[@]}"
  fi

  # The browser test's driver and Lighthouse, exactly as package-lock.json has them. Both
  # drive the system's Chromium and download no browser.
  [[ " $* " == *" browser "* ]] || return 0
  if ! (cd "$deps_root" && node -e '
      const lock = require("./package-lock.json").packages;
      const have = require("./node_modules/.package-lock.json").packages;
      const same = (name) => !name || (have[name] || {}).integrity === lock[name].integrity;
      process.exit(Object.keys(lock).every(same) ? 0 : 1);' 2>/dev/null); then
    echo "Installing the node packages of the browser test and the page's measurements" >&2
    if ! (cd "$deps_root" && npm ci --no-audit --no-fund --loglevel=error >&2); then
      echo "Could not install the node packages of package-lock.json" >&2
      return 1
    fi
  fi
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  install_deps "$@"
fi
