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
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

jobs=$(nproc 2>/dev/null || echo 2)

configure() {  # configure DIR [cmake options...]
  local dir=$1
  shift
  cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

build() {  # build DIR [cmake options...]
  configure "$@"
  cmake --build "$root/$1" -j "$jobs"
}

# The game as a web page, with emscripten, into build-web/page: with the unit tests as
# WebAssembly (the "web" build preset), or the page alone ("page").
build_web() {  # build_web [PRESET]
  (cd "$root" && cmake --preset web >/dev/null && cmake --build --preset "${1:-web}" -j "$jobs")
}

# Builds one target of the native build, quietly unless it fails.
build_quietly() {  # build_quietly TARGET
  configure build
  local log
  log=$(mktemp)
  if ! cmake --build "$root/build" -j "$jobs" --target "$1" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}

command=${1:-}
[[ $# -gt 0 ]] && shift
case "$command" in
  play)
    "$root/scripts/install-deps.sh"
    build_quietly moonbarr
    exec "$root/build/src/moonbarr" "$@"
    ;;
  web)
    "$root/scripts/install-deps.sh"
    build_web page
    build_quietly moonbarr-relay
    exec "$root/build/src/relay/moonbarr-relay" --listen "127.0.0.1:${1:-8600}" \
      --page "$root/build-web/page"
    ;;
  test)
    "$root/scripts/install-deps.sh"
    build_web
    build build -DMOONBARR_WEB_PAGE="$root/build-web/page"
    # The unit tests as WebAssembly under node, then every test of the native build, the
    # browser test among them.
    (cd "$root" && ctest --preset web -j "$jobs")
    ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
    ;;
  sanitize)
    "$root/scripts/install-deps.sh"
    build build-sanitize -DMOONBARR_SANITIZE=ON -DMOONBARR_BENCHMARKS=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"
    ;;
  bench)
    "$root/scripts/install-deps.sh"
    build build
    for benchmark in "$root"/build/bench/*_bench; do
      # The window's benchmark needs a display: a virtual one of 1920 x 1080.
      if [[ $benchmark == */window_bench ]]; then
        xvfb-run -a -s "-screen 0 1920x1080x24" "$benchmark" "$@"
      else
        "$benchmark" "$@"
      fi
    done
    ;;
  package)
    "$root/scripts/install-deps.sh"
    "$root/scripts/build-deb.sh"
    ;;
  windows)
    "$root/scripts/install-deps.sh" windows
    # The Linux program, whose pictures the Windows program's must equal.
    configure build
    cmake --build "$root/build" -j "$jobs" --target moonbarr >/dev/null
    "$root/scripts/build-windows.sh" "$root/build/src/moonbarr"
    ;;
  *)
    sed -n '4,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
