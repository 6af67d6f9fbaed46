// The console's ending events on Windows: Ctrl-C, Ctrl-Break and a closed console end the
// process, but never while a write holds the lock.
#include <windows.h>

#include <atomic>

#include "extract/output_signals.h"

namespace extract {

namespace {

// A console event runs its handler in a thread of its own while the run goes on. The writer holds
// this lock from the moment it creates a new file until that file is renamed or removed; the
// handler says the run is stopping, takes the lock, so that no new file is in progress, and keeps
// it, so that no other begins, then ends the process.
SRWLOCK writing = SRWLOCK_INIT;
std::atomic<bool> stopping{false};

BOOL WINAPI EndOnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    stopping.store(true);
    AcquireSRWLockExclusive(&writing);
    // With the status Windows' own handler gives (Wine's gives 0), so that on every host an
    // interrupted run is told from a completed one.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
  return FALSE;
}

}  // namespace

// Taken once, by the first call's initialisation of a constant: no flag to keep.
void CatchEndingSignals() {
  static const bool caught = SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE) != 0;
  static_cast<void>(caught);
}

EndingHold::EndingHold() {
  AcquireSRWLockExclusive(&writing);
}

EndingHold::~EndingHold() {
  ReleaseSRWLockExclusive(&writing);
}

bool Stopping() {
  return stopping.load();
}

}  // namespace extract
