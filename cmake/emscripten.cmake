# Toolchain file for the browser build: the system's emscripten (Debian's package works
# offline; it has no SDL2 and no libpng, which the browser build does not use). Pass it as
# CMAKE_TOOLCHAIN_FILE, or use the "web" preset (CMakePresets.json).

set(MOONBARR_EMSCRIPTEN_ROOT "/usr/share/emscripten"
    CACHE PATH "Where emscripten is installed (the folder that holds emcc.py)")
# Emscripten's JavaScript tools need acorn, which Debian keeps in its own folder of node
# modules, where node does not look by itself.
set(MOONBARR_NODE_MODULES "/usr/share/nodejs"
    CACHE PATH "A folder of node modules that holds acorn, for emscripten's tools")

# For the compiler checks while configuring...
set(ENV{NODE_PATH} "${MOONBARR_NODE_MODULES}")
# ...and for every compile and link of the build.
set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${MOONBARR_NODE_MODULES}")
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${MOONBARR_NODE_MODULES}")

# The unit tests run under node; its own fetch cannot read the local .wasm files.
find_program(MOONBARR_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${MOONBARR_NODE};--no-experimental-fetch")

include("${MOONBARR_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
