// The allocator of the run's large buffers, as the program starts with it.
#include "platform/memory.h"

namespace platform {

void* (*allocate_buffer)(std::size_t size) = std::malloc;

}  // namespace platform
