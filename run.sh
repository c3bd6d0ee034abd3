#!/usr/bin/env bash
# Moonbarr's one entry point: installs what is missing, builds, and plays or tests. It works
# from any folder; paths given to the game are taken from the folder it was called in.
#   ./run.sh play [moonbarr options]   build the game alone, quietly, and start it
#   ./run.sh web [PORT]                build the web page and the relay; serve both on 127.0.0.1
#   ./run.sh test                      build everything (the web page too), run every test
#   ./run.sh sanitize                  build and run every test under ASan and UBSan
#   ./run.sh bench                     build and run the benchmarks
#   ./run.sh package                   build the Debian package and check it with lintian
#   ./run.sh windows                   cross-build the Windows program, test it under Wine,
#                                      and make its zip and installer
set -euo pipefail
# This folder, found without starting a process: on a busy machine each costs tens of
# milliseconds, and a second play should start at once.
root=${BASH_SOURCE[0]%/*}
[[ $root != "${BASH_SOURCE[0]}" ]] || root=.
case $root in
  /*) ;;
  .) root=$PWD ;;
  *) root=$PWD/${root#./} ;;
esac
# install_deps GROUP...: what each command needs.
source "$root/scripts/install-deps.sh"

# Parallel jobs for the builds and tests: the processors.
jobs() {
  nproc 2>/dev/null || echo 2
}

configure() {  # configure DIR [cmake options...]
  local dir=$1
  shift
  cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

build() {  # build DIR [cmake options...]
  configure "$@"
  cmake --build "$root/$1" -j "$(jobs)"
}

# The game as a web page, with emscripten, into build-web/page: with the unit tests as
# WebAssembly (the "web" build preset), or the page alone ("page").
build_web() {  # build_web [PRESET]
  (cd "$root" && cmake --preset web >/dev/null && cmake --build --preset "${1:-web}" -j "$(jobs)")
}

# build-play/: the programs alone, with Ninja, without the tests and their packages, and
# without the relay (and Boost) until a command asks for it.
configure_programs() {  # configure_programs [cmake options...]
  configure build-play -G Ninja -DMOONBARR_TESTS=OFF -DMOONBARR_BENCHMARKS=OFF "$@"
}

# Builds one program in build-play/, quietly unless it fails. Once configured, Ninja
# configures again by itself when a CMake file changes, and with nothing to rebuild it takes
# a few tens of milliseconds.
build_program() {  # build_program TARGET
  [[ -f $root/build-play/build.ninja ]] || configure_programs -DMOONBARR_RELAY=OFF
  if ! ninja -C "$root/build-play" "$1" >"$root/build-play/build.log" 2>&1; then
    cat "$root/build-play/build.log" >&2
    exit 1
  fi
}

command=${1:-}
[[ $# -gt 0 ]] && shift
case "$command" in
  play)
    install_deps play
    build_program moonbarr
    exec "$root/build-play/src/moonbarr" "$@"
    ;;
  web)
    install_deps play relay web
    build_web page
    configure_programs -DMOONBARR_RELAY=ON
    build_program moonbarr-relay
    exec "$root/build-play/src/relay/moonbarr-relay" --listen "127.0.0.1:${1:-8600}" \
      --page "$root/build-web/page"
    ;;
  test)
    install_deps play relay test bench web browser
    build_web
    build build -DMOONBARR_WEB_PAGE="$root/build-web/page"
    # The unit tests as WebAssembly under node, then every test of the native build, the
    # browser test among them.
    (cd "$root" && ctest --preset web -j "$(jobs)")
    ctest --test-dir "$root/build" --output-on-failure -j "$(jobs)"
    ;;
  sanitize)
    install_deps play relay test
    build build-sanitize -DMOONBARR_SANITIZE=ON -DMOONBARR_BENCHMARKS=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$(jobs)"
    ;;
  bench)
    install_deps play relay test bench web browser
    build build
    for benchmark in "$root"/build/bench/*_bench; do
      # The window's benchmark needs a display: a virtual one of 1920 x 1080.
      if [[ $benchmark == */window_bench ]]; then
        xvfb-run -a -s "-screen 0 1920x1080x24" "$benchmark" "$@"
      else
        "$benchmark" "$@"
      fi
    done
    # The web page's measurements, in Chromium: its build alone, served by the relay.
    build_web page
    node "$root/bench/page_measure.js" "$root/build-web/page" "$root/build/src/moonbarr" \
      "$root/build/bench/key_wait_clock" "$root/build/src/relay/moonbarr-relay"
    ;;
  package)
    install_deps play relay test package
    "$root/scripts/build-deb.sh"
    ;;
  windows)
    install_deps play relay windows
    # The Linux program, whose pictures the Windows program's must equal, and the relay,
    # through which they play each other.
    configure_programs -DMOONBARR_RELAY=ON
    build_program moonbarr
    build_program moonbarr-relay
    "$root/scripts/build-windows.sh" "$root/build-play/src/moonbarr" \
      "$root/build-play/src/relay/moonbarr-relay"
    ;;
  *)
    sed -n '4,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
