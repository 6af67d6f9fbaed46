# Builds the web page with the Emscripten that emcc belongs to: Emscripten's own toolchain file,
# found beside the real emcc (Debian links /usr/bin/emcc into /usr/share/emscripten), so that
# the same file serves Debian's package and an SDK unpacked anywhere.
find_program(D88CUT_EMCC emcc)
if(NOT D88CUT_EMCC)
  message(FATAL_ERROR "emcc not found: install Emscripten (on Debian: apt-get install emscripten)")
endif()
file(REAL_PATH ${D88CUT_EMCC} emcc_real)
get_filename_component(emscripten_root ${emcc_real} DIRECTORY)
set(emscripten_toolchain ${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${emscripten_toolchain})
  message(FATAL_ERROR "${emcc_real} has no cmake/Modules/Platform/Emscripten.cmake beside it")
endif()
include(${emscripten_toolchain})

# Debian's Emscripten runs its JavaScript optimiser on Node with the modules it needs (acorn)
# in /usr/share/nodejs, where only Debian's own Node looks; a Node from elsewhere is told.
if(EXISTS /usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
