# Linux on s390x-linux-gnu (big-endian, 64-bit), run under qemu-s390x.
set(D88CUT_TRIPLET s390x-linux-gnu)
set(D88CUT_QEMU qemu-s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
