// What the shared half of the fault injection (system_faults.cpp) and each platform's table of
// faulty calls (system_faults_posix.cpp, system_faults_windows.cpp) have in common.
#ifndef D88CUT_TESTS_SYSTEM_FAULTS_STATE_H_
#define D88CUT_TESTS_SYSTEM_FAULTS_STATE_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "system_faults.h"

namespace d88test {

struct FaultState {
  std::set<int> fail_at;
  int error = 0;
  bool failed = false;
  std::vector<SystemCall> calls;
  // What the writer opened: its calls on these are the writer's.
  std::set<std::intptr_t> writer_handles;
  // What the writer opened only to look at a final name.
  std::set<std::intptr_t> look_handles;
  std::size_t write_limit = SIZE_MAX;
  // Bytes [unreadable_begin, unreadable_end) of the D88 file: a positioned read of the reader's
  // that reaches into them fails.
  std::int64_t unreadable_begin = 0;
  std::int64_t unreadable_end = 0;
};

namespace faults {

// The one state the calls in the table share.
FaultState& State();
const platform::SystemCalls& Real();
// Records the call; true when it is the one to fail.
bool Hit(const char* name, Side side, const std::string& path = "");
// Records a positioned read of `count` bytes at `offset`; true when it is the one to fail or
// reaches into the unreadable span.
bool HitRead(const char* name, Side side, std::int64_t offset, std::size_t count);
// Whose call one on `handle` is: the writer's for what it opened, else the reader's.
Side SideOf(std::intptr_t handle);
// The platform's table of calls that record themselves and fail as chosen.
const platform::SystemCalls& Faulty();

}  // namespace faults
}  // namespace d88test

#endif  // D88CUT_TESTS_SYSTEM_FAULTS_STATE_H_
