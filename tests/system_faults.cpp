// The table of system calls that counts each call and fails the chosen one: what every platform
// shares; each platform's own calls are in system_faults_posix.cpp and system_faults_windows.cpp.
#include "system_faults.h"

#include "system_faults_state.h"

namespace d88test {
namespace faults {

// The state is a function-local static, built on first use, so SystemFaults and the platform's
// faulty calls reach the same object whatever order the files' statics are set up in.
FaultState& State() {
  static FaultState state;
  return state;
}

const platform::SystemCalls& Real() {
  return platform::RealSystemCalls();
}

// The call is recorded before the check, so the length of the list is its number, counted from 1:
// with 3 in `fail_at`, the third call returns true. A 0 there matches nothing.
bool Hit(const char* name, Side side, const std::string& path) {
  FaultState& state = State();
  state.calls.push_back({name, side, path});
  if (state.fail_at.count(static_cast<int>(state.calls.size())) == 0) {
    return false;
  }
  state.failed = true;
  return true;
}

bool HitRead(const char* name, Side side, std::int64_t offset, std::size_t count) {
  const FaultState& state = State();
  // Both spans are half-open: with [512, 1024) unreadable, 256 bytes read at 256 end at 512 and
  // pass, while 257 bytes fail.
  const bool unreadable = side == Side::kReader && offset < state.unreadable_end &&
                          offset + static_cast<std::int64_t>(count) > state.unreadable_begin;
  // Hit stands first because the short circuit would otherwise leave a read of the unreadable span
  // unrecorded and shift the numbers of later calls.
  if (!Hit(name, side) && !unreadable) {
    return false;
  }
  State().failed = true;
  return true;
}

Side SideOf(std::intptr_t handle) {
  return State().writer_handles.count(handle) != 0 ? Side::kWriter : Side::kReader;
}

}  // namespace faults

// Starts from a fresh state, so call numbers begin at 1 again. State and table are global: a
// second instance alive at the same time would wipe the first one's record.
SystemFaults::SystemFaults(int fail_at, int error) : state_(&faults::State()) {
  *state_ = FaultState{};
  state_->fail_at = {fail_at};
  state_->error = error;
  platform::system_calls = faults::Faulty();
}

SystemFaults::~SystemFaults() {
  platform::system_calls = faults::Real();
}

const std::vector<SystemCall>& SystemFaults::Calls() const {
  return state_->calls;
}

bool SystemFaults::Failed() const {
  return state_->failed;
}

void SystemFaults::FailAlso(int call) {
  state_->fail_at.insert(call);
}

void SystemFaults::MakeUnreadable(std::int64_t begin, std::int64_t end) {
  state_->unreadable_begin = begin;
  state_->unreadable_end = end;
}

void SystemFaults::LimitWrites(std::size_t bytes) {
  state_->write_limit = bytes;
}

}  // namespace d88test
