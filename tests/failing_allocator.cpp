// The replaced operator new and delete, on malloc and free, and the count that makes them fail.
// In a file of its own, so that no caller sees both sides inlined.
#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations{0};
long fail_at = 0;  // 0: none fails
bool fail_after = false;
std::atomic<bool> failed{false};

}  // namespace

namespace d88test {

void FailAllocations(long n, bool every_after) {
  allocations = 0;
  fail_at = n;
  fail_after = every_after;
}

bool CountedAllocationFails() {
  if (fail_at == 0) {
    return false;
  }
  const long count = ++allocations;
  const bool fails = count == fail_at || (fail_after && count > fail_at);
  if (fails) {
    failed = true;
  }
  return fails;
}

bool AllocationFailed() {
  return failed;
}

void ForgetFailures() {
  failed = false;
}

}  // namespace d88test

void* operator new(std::size_t size) {
  if (d88test::CountedAllocationFails()) {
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
