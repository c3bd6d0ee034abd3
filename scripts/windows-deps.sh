#!/usr/bin/env bash
# Builds the libraries of the Windows build, SDL2, zlib, libpng, OpenSSL and GoogleTest, from
# Debian's source packages with the mingw-w64 cross compiler, once: into a folder of the
# user's cache named after their versions, the compiler's, Boost's and this recipe's, which a
# second run finds and uses as it is. Prints that folder. Nothing is downloaded but Debian's
# packages. Boost.Beast and Asio are headers alone: the folder's include/boost is Debian's
# own (libboost-dev), without the rest of the system's headers beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The source packages, pinned to versions whose sources Debian serves (the newest security
# updates' may be missing from its source index).
sources=(libsdl2=2.26.5+dfsg-1 zlib=1:1.2.13.dfsg-1 libpng1.6=1.6.39-2+deb12u5
         openssl=3.0.20-1~deb12u2 googletest=1.12.1-0.2)
triplet=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64.cmake

# Builds every library from the extracted sources in $work into the folder $1.
build_libraries() {
  local prefix=$1
  local cmake_common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
                      -DMOONBARR_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release
                      -DCMAKE_INSTALL_PREFIX="$prefix")
  local jobs
  jobs=$(($(nproc) < 4 ? $(nproc) : 4))

  # zlib, static: Debian's tarball lacks the win32/ folder its own Windows build needs.
  local zlib
  zlib=$(echo "$work"/zlib-*/)
  mkdir -p "$prefix/include" "$prefix/lib" "$work/zlib-build"
  local file
  for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
              inflate inftrees trees uncompr zutil; do
    "$triplet-gcc-posix" -O2 -c "$zlib/$file.c" -o "$work/zlib-build/$file.o"
  done
  "$triplet-ar" rcs "$prefix/lib/libz.a" "$work"/zlib-build/*.o
  cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"

  # libpng, static, on that zlib.
  cmake -S "$(echo "$work"/libpng1.6-*/)" -B "$work/png-build" "${cmake_common[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$prefix"
  cmake --build "$work/png-build" -j "$jobs" --target install

  # SDL2 as SDL2.dll, which the program loads beside itself.
  cmake -S "$(echo "$work"/libsdl2-*/)" -B "$work/sdl-build" "${cmake_common[@]}" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
  cmake --build "$work/sdl-build" -j "$jobs" --target install

  # The licences of the libraries: SDL2.dll's goes out with the program (libpng and zlib
  # are the tests' own).
  mkdir -p "$prefix/share/licenses"
  cp "$(echo "$work"/libsdl2-*/)LICENSE.txt" "$prefix/share/licenses/SDL2.txt"
  cp "$(echo "$work"/libpng1.6-*/)LICENSE" "$prefix/share/licenses/libpng.txt"
  cp "$zlib/LICENSE" "$prefix/share/licenses/zlib.txt"

  # OpenSSL's libraries and headers, static, for the relay's wss://; no engines or modules
  # to load, so that the program needs no file of OpenSSL's beside it.
  local openssl
  openssl=$(echo "$work"/openssl-*/)
  (cd "$openssl" &&
    ./Configure mingw64 no-shared no-module no-engine no-tests --prefix="$prefix" --libdir=lib \
      CC="$triplet-gcc-posix" AR="$triplet-ar" RANLIB="$triplet-ranlib" RC="$triplet-windres" &&
    make -j "$jobs" build_libs && make install_dev)
  cp "$openssl/LICENSE.txt" "$prefix/share/licenses/OpenSSL.txt"

  # Boost's headers, and no other of the system's.
  ln -s /usr/include/boost "$prefix/include/boost"

  # GoogleTest, static, with Windows' own threads.
  cmake -S "$(echo "$work"/googletest-*/)" -B "$work/gtest-build" "${cmake_common[@]}" \
    -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON
  cmake --build "$work/gtest-build" -j "$jobs" --target install
}

# The cache's name: the versions, the compiler's, and this recipe's own fingerprint.
compiler=$(dpkg-query -W -f='${Version}' "g++-mingw-w64-x86-64-posix")
boost=$(dpkg-query -W -f='${Version}' libboost-dev)
recipe=$( (declare -f build_libraries; cat "$toolchain") | sha256sum | cut -c1-12)
key=$(printf '%s_' "${sources[@]//[=:]/-}")mingw-$compiler-boost-$boost-$recipe
cache=${MOONBARR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/moonbarr}/windows-deps
prefix=$cache/$key
if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log
fail() {
  tail -n 40 "$log" >&2
  echo "$1" >&2
  exit 1
}

# Debian's source index, from the same mirrors as its packages.
list=/etc/apt/sources.list.d/moonbarr-debian-sources.sources
if [[ ! -f $list ]]; then
  echo "Adding Debian's source packages to apt's lists ($list)" >&2
  "${sudo[@]}" tee "$list" >/dev/null <<'EOF'
# Added by Moonbarr's scripts/windows-deps.sh: the sources of the Windows build's libraries.
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  "${sudo[@]}" apt-get update >"$log" 2>&1 || fail "could not read Debian's source index"
fi

# Built in place, as the libraries' files name the folder; marked whole at the end.
echo "Building the Windows libraries once, into $prefix" >&2
(cd "$work" && apt-get source "${sources[@]}") >"$log" 2>&1 ||
  fail "could not fetch the sources ${sources[*]} from Debian"
rm -rf "$prefix"
mkdir -p "$prefix"
build_libraries "$prefix" >>"$log" 2>&1 || fail "the Windows libraries did not build"
touch "$prefix/.complete"
echo "$prefix"
