# Linux on arm-linux-gnueabihf (little-endian, 32-bit, ARMv7 hard-float), run under qemu-arm.
set(D88CUT_TRIPLET arm-linux-gnueabihf)
set(D88CUT_QEMU qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
