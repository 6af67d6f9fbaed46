// The run of d88cut with allocations failing, for the tests of what a run does when memory runs
// out:
//   d88cut_memory_helper N once|from|again D88FILE
// Counting from the start of the run, the Nth allocation through operator new or the reader's
// buffer fails (once), or
// the Nth and every one after it (from); "again" runs twice in the one process, as the web page
// does, the Nth allocation of each run failing. The exit status is the (last) run's when the
// failure was reached, and 50 more than the run's when the run made fewer than N allocations.
#include <cstdlib>
#include <cstring>

#include "d88/file_reader.h"
#include "extract/console.h"
#include "extract/extract.h"
#include "failing_allocator.h"
#include "platform/memory.h"

namespace {

// The reader's buffer comes from malloc, counted as any other allocation.
void* AllocateBuffer(std::size_t size) {
  return d88test::CountedAllocationFails() ? nullptr : std::malloc(size);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    return 100;
  }
  platform::allocate_buffer = AllocateBuffer;
  const long target = std::atol(argv[1]);
  const bool every_after = std::strcmp(argv[2], "from") == 0;
  const int runs = std::strcmp(argv[2], "again") == 0 ? 2 : 1;
  const char* const run[] = {"d88cut", argv[3], nullptr};
  // As the program's own start does (RunCommandLine), with the command line as given here.
  extract::Console console;
  console.OpenStandardStreams();
  int status = extract::kExitOk;
  for (int i = 0; i < runs; ++i) {
    d88test::FailAllocations(target, every_after);
    status = extract::ExtractionRun(console, 2, run);
    d88test::FailAllocations(0);
  }
  if (!console.CloseStandardStreams() && status == extract::kExitOk) {
    status = extract::kExitIncomplete;
  }
  return d88test::AllocationFailed() ? status : 50 + status;
}
