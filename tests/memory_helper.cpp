// The run of d88cut with allocations failing, for the tests of what a run does when memory runs
// out:
//   d88cut_memory_helper N once|from|again D88FILE
// Counting from the start of the run, the Nth allocation through operator new or the reader's
// buffer fails (once), or
// the Nth and every one after it (from); "again" runs twice in the one process, as the web page
// does, the Nth allocation of each run failing. The exit status is the (last) run's when the
// failure was reached, and 50 more than the run's when the run made fewer than N allocations.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "d88/file_reader.h"
#include "extract/console.h"
#include "extract/extract.h"
#include "platform/memory.h"

namespace {

std::atomic<long> allocations{0};
long fail_at = 0;  // 0 while the run has not started
bool fail_after = false;
std::atomic<bool> reached{false};

bool Fails() {
  if (fail_at == 0) {
    return false;
  }
  const long count = ++allocations;
  const bool fails = count == fail_at || (fail_after && count > fail_at);
  if (fails) {
    reached = true;
  }
  return fails;
}

}  // namespace

void* operator new(std::size_t size) {
  if (Fails()) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete[](void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
  std::free(memory);
}

void operator delete[](void* memory, std::size_t /*size*/) noexcept {
  std::free(memory);
}

// The reader's buffer comes from malloc, counted as any other allocation.
void* AllocateBuffer(std::size_t size) {
  return Fails() ? nullptr : std::malloc(size);
}

int main(int argc, char* argv[]) {
  if (argc != 4) {
    return 100;
  }
  platform::allocate_buffer = AllocateBuffer;
  const long target = std::atol(argv[1]);
  fail_after = std::strcmp(argv[2], "from") == 0;
  const int runs = std::strcmp(argv[2], "again") == 0 ? 2 : 1;
  const char* const run[] = {"d88cut", argv[3], nullptr};
  // As the program's own start does (RunCommandLine), with the command line as given here.
  extract::Console console;
  console.OpenStandardStreams();
  int status = extract::kExitOk;
  for (int i = 0; i < runs; ++i) {
    allocations = 0;
    fail_at = target;
    status = extract::ExtractionRun(console, 2, run);
    fail_at = 0;
  }
  if (!console.CloseStandardStreams() && status == extract::kExitOk) {
    status = extract::kExitIncomplete;
  }
  return reached ? status : 50 + status;
}
