#!/usr/bin/env bash
# Moonbarr's one entry point: installs what is missing, builds, and plays or tests.
#   ./run.sh play [moonbarr options]   build and start the game
#   ./run.sh web [PORT]                build the web page and serve it on 127.0.0.1
#   ./run.sh test                      build (the web page too) and run every test
#   ./run.sh sanitize                  build and run every test under ASan and UBSan
#   ./run.sh bench                     build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 2)

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The game as a web page, with emscripten, into build-web/page.
build_web() {
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$jobs"
}

command=${1:-}
[[ $# -gt 0 ]] && shift
case "$command" in
  play)
    scripts/install-deps.sh
    build build
    exec build/src/moonbarr "$@"
    ;;
  web)
    scripts/install-deps.sh
    build_web
    exec node scripts/serve-page.js build-web/page "${1:-8600}"
    ;;
  test)
    scripts/install-deps.sh
    build_web
    build build -DMOONBARR_WEB_PAGE="$PWD/build-web/page"
    # The unit tests as WebAssembly under node, then every test of the native build, the
    # browser test among them.
    ctest --preset web -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
    ;;
  sanitize)
    scripts/install-deps.sh
    build build-sanitize -DMOONBARR_SANITIZE=ON -DMOONBARR_BENCHMARKS=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
    ;;
  bench)
    scripts/install-deps.sh
    build build
    for benchmark in build/bench/*_bench; do "$benchmark" "$@"; done
    ;;
  *)
    sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
