// A contract check that stops the fuzzer with a message; unlike assert it is never compiled out.
#ifndef D88CUT_FUZZ_FUZZ_CHECK_H_
#define D88CUT_FUZZ_FUZZ_CHECK_H_

#include <cstdio>

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                                  \
    }                                                                                    \
  } while (false)

#endif  // D88CUT_FUZZ_FUZZ_CHECK_H_
