// A contract check that stops the fuzzer with a message; unlike assert it is never compiled out.
// The message goes through the sanitizers' report stream, which libFuzzer keeps open when it
// closes the target's standard error (-close_fd_mask).
#ifndef D88CUT_FUZZ_FUZZ_CHECK_H_
#define D88CUT_FUZZ_FUZZ_CHECK_H_

#include <sanitizer/common_interface_defs.h>

#include <cstdio>

#define FUZZ_CHECK(condition)                                                                   \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      char fuzz_check_message[512];                                                             \
      std::snprintf(fuzz_check_message, sizeof fuzz_check_message, "check failed at %s:%d: %s", \
                    __FILE__, __LINE__, #condition);                                            \
      __sanitizer_report_error_summary(fuzz_check_message);                                     \
      __builtin_trap();                                                                         \
    }                                                                                           \
  } while (false)

#endif  // D88CUT_FUZZ_FUZZ_CHECK_H_
