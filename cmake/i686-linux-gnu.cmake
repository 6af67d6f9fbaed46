# Linux on i686-linux-gnu (little-endian, 32-bit), run under qemu-i386.
set(D88CUT_TRIPLET i686-linux-gnu)
set(D88CUT_QEMU qemu-i386)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
