// Where the large buffers of the run come from: the reader's, and the one a file is cut into.
#ifndef D88CUT_PLATFORM_MEMORY_H_
#define D88CUT_PLATFORM_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace platform {

// The C library's malloc, which answers memory that runs out with null. operator new, even its
// nothrow form, throws on the way, and where an address-space limit (ulimit -v) leaves no memory
// for the exception either, the program would end on the spot. Like the table of system calls, a
// seam that only a test changes: it puts in one that fails.
// Declared, not defined, here: the check that Emscripten's -fno-threadsafe-statics wakes
// takes every such declaration for a definition.
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers)
extern void* (*allocate_buffer)(std::size_t size);

// Gives back what allocate_buffer gave.
struct BufferRelease {
  void operator()(std::uint8_t* memory) const { std::free(memory); }
};

}  // namespace platform

#endif  // D88CUT_PLATFORM_MEMORY_H_
