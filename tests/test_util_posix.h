// Helpers that only the POSIX side of the tests has: a shell beside the test, as a user's would
// run a program. Included by the tests that run on POSIX systems only.
#ifndef D88CUT_TESTS_TEST_UTIL_POSIX_H_
#define D88CUT_TESTS_TEST_UTIL_POSIX_H_

#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace d88test {

// The shell's words that run `program` with `args` in `dir`, through the emulator where there
// is one, its output to nowhere; the shell says 128 + its number for a program that a signal
// ended.
std::string ProgramCommand(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& dir);
// Starts `/bin/sh -c script`, a program beside the test as a user's shell would run one; a
// program rather than a thread, since threads of a dynamically linked i686 program hang under
// qemu-i386. WaitFor gives its exit status.
int StartShell(const std::string& script);
int WaitFor(int child);

}  // namespace d88test

#endif  // D88CUT_TESTS_TEST_UTIL_POSIX_H_
