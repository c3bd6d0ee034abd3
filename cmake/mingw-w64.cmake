# Toolchain file for the Windows build: Debian's mingw-w64 cross compiler for 64-bit Windows,
# in its -posix variant (the -win32 one has no std::thread or std::mutex in GCC 12). The
# libraries the program links (SDL2, libpng, zlib, GoogleTest) come from one folder,
# MOONBARR_WINDOWS_DEPS, which scripts/build-windows.sh builds from Debian's sources. Pass
# this file as CMAKE_TOOLCHAIN_FILE, or use the "windows" preset (CMakePresets.json).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MOONBARR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MOONBARR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MOONBARR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MOONBARR_MINGW_TRIPLET}-windres)

set(MOONBARR_WINDOWS_DEPS "$ENV{MOONBARR_WINDOWS_DEPS}"
    CACHE PATH "The folder of the Windows build's libraries (SDL2, libpng, zlib, GoogleTest)")
set(CMAKE_FIND_ROOT_PATH /usr/${MOONBARR_MINGW_TRIPLET} ${MOONBARR_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and the threads are linked into each program, so that it needs no
# DLL but SDL2.dll and Windows' own; SDL2.dll takes its compiler's runtime in, too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc")

# The programs the build runs (the icon's and the manual page's makers) and the tests run
# under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${MOONBARR_WINDOWS_DEPS}")
