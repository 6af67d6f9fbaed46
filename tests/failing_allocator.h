// An operator new that fails on demand, for the tests of what the reader and the run do when
// memory runs out: a program that links failing_allocator.cpp uses it for every allocation.
#ifndef D88CUT_TESTS_FAILING_ALLOCATOR_H_
#define D88CUT_TESTS_FAILING_ALLOCATOR_H_

namespace d88test {

// Counting from now, allocation number `n` fails, and with `every_after` each one after it too;
// none for 0.
void FailAllocations(long n, bool every_after = false);
// Counts one allocation made otherwise (the reader's buffer, from malloc): whether it fails.
bool CountedAllocationFails();
// Whether an allocation has failed since ForgetFailures.
bool AllocationFailed();
void ForgetFailures();

// While one lives, allocation number `n` from its start fails.
class AllocationFault {
 public:
  explicit AllocationFault(long n) {
    ForgetFailures();
    FailAllocations(n);
  }
  ~AllocationFault() { FailAllocations(0); }
  AllocationFault(const AllocationFault&) = delete;
  AllocationFault& operator=(const AllocationFault&) = delete;
};

}  // namespace d88test

#endif  // D88CUT_TESTS_FAILING_ALLOCATOR_H_
