// The ending signals on POSIX systems: a handler that removes the new file in progress and ends
// the process as the signal would have, and the hold under which it waits.
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "extract/output_signals.h"

namespace extract {

namespace {

// The new file in progress, for a signal handler to remove; null when there is none.
std::atomic<const char*> pending_file{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "a signal handler reads it");

// Every signal whose default action ends the process, but those that a fault of the program's
// own raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT): a crash is not to be
// run on from. The real-time signals are added at run time, where the system numbers them.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1,
    SIGUSR2,   SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE, SIGXFSZ,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};

template <typename Each>
void ForEachEndingSignal(Each each) {
  for (const int signal_number : kEndingSignals) {
    each(signal_number);
  }
#if defined(SIGRTMIN)
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    each(signal_number);
  }
#endif
}

// While the writer makes a hidden name or puts it in place, an ending signal waits: its handler
// notes it and returns, and the end of the hold ends the process once the names and what the
// handler knows agree again. A flag rather than the signal mask, which would cost two system
// calls a hold, a fifth of what writing a file costs beyond the fewest calls it can take.
std::atomic<int> holding{0};
std::atomic<int> held_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads it");

// Removes the new file in progress, then ends the process as the signal would have: by the
// system's default action, raised again once the handler returns (or at once, where the end of a
// hold calls it).
void EndOnSignal(int signal_number) {
  if (holding.load() != 0) {
    int none = 0;
    held_signal.compare_exchange_strong(none, signal_number);
    return;
  }
  const char* file = pending_file.load();
  if (file != nullptr) {
    ::unlink(file);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

// Only a signal at its default action is taken. One that the process
// was started with ignored (nohup, a background job) stays ignored, and one that a program the
// run is part of handles itself (a fuzzer's timer, say) stays its own.
void InstallEndingSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = EndOnSignal;
  sigfillset(&action.sa_mask);  // one handler at a time
  // A call that a held signal interrupts goes on, as if the signal had waited in the mask.
  action.sa_flags = SA_RESTART;
  ForEachEndingSignal([&action](int signal_number) {
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 &&
        old.sa_handler == SIG_DFL) {
      sigaction(signal_number, &action, nullptr);
    }
  });
}

}  // namespace

// By the first call's initialisation of a constant.
void CatchEndingSignals() {
  static const bool caught = [] {
    InstallEndingSignalHandlers();
    return true;
  }();
  static_cast<void>(caught);
}

EndingHold::EndingHold() {
  holding.fetch_add(1);
}

EndingHold::~EndingHold() {
  if (holding.fetch_sub(1) == 1) {
    const int signal_number = held_signal.exchange(0);
    if (signal_number != 0) {
      EndOnSignal(signal_number);
    }
  }
}

void SetFileInProgress(const char* file) {
  pending_file.store(file);
}

const char* FileInProgress() {
  return pending_file.load();
}

}  // namespace extract
