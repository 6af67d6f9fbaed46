# Shared by the toolchain files of foreign Linux hosts: Debian's cross compilers for
# D88CUT_TRIPLET, and qemu user-mode emulation to run what they build, with the target's own
# libraries from /usr/D88CUT_TRIPLET. No binfmt handler is needed: CMake and the tests start
# every foreign program through the emulator.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${D88CUT_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${D88CUT_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${D88CUT_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(D88CUT_QEMU_PROGRAM NAMES ${D88CUT_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${D88CUT_QEMU_PROGRAM} -L /usr/${D88CUT_TRIPLET})
