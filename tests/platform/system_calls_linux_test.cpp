// Tests of the system's own call that names a file made without a name (O_TMPFILE): by its
// descriptor where the process may, else through its name under /proc. What a kernel refuses to a
// process that may not link by descriptor is refused here by a seccomp filter, in a child, so that
// both ways run on any kernel and as any user.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/system_calls.h"
#include "test_util.h"
#include "tool_command.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// What a child said of its steps: "" when all went as they should.
constexpr std::size_t kMaxReport = 200;

// Makes every linkat(2) whose flags are `flags` fail with `error` from now on, in this process;
// the filters stack, and the one put in last answers first. False where the system has no such
// filters for this process (an emulator's user mode among them).
bool RefuseLinkat(unsigned flags, int error) {
  // The low half of the flags argument, which is 64 bits wide in the filter's data.
  const std::uint32_t one = 1;
  unsigned char first_byte = 0;
  std::memcpy(&first_byte, &one, 1);
  const unsigned low_half =
      offsetof(seccomp_data, args) + 4 * sizeof(std::uint64_t) + (first_byte == 1 ? 0 : 4);
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_half),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, flags, 0, 1),
      BPF_STMT(BPF_RET | BPF_K,
               SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter = {static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// `steps` in a child, so that its filters and the call's memory of a refusal stay there; what
// it said, or "skip" where it could put in no filter.
std::string InChild(const std::function<std::string()>& steps) {
  int report[2];
  if (pipe(report) != 0) {
    return "no pipe";
  }
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const std::string said = steps().substr(0, kMaxReport);
    const ssize_t wrote = write(report[1], said.data(), said.size());
    _exit(wrote == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  close(report[1]);
  std::string said;
  char buffer[kMaxReport];
  ssize_t got = 0;
  while ((got = read(report[0], buffer, sizeof buffer)) > 0) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  close(report[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return "the child did not finish: " + said;
  }
  return said;
}

// A file without a name in `dir` holding `text`, named `name` through the table's call; "" when
// that worked and the name holds the text.
std::string NameNewFile(const fs::path& dir, const std::string& name, const std::string& text,
                        int expected_error = 0) {
  const int descriptor = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    return "no file without a name";
  }
  const bool wrote =
      write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  errno = 0;
  const int result = platform::RealSystemCalls().link_descriptor(descriptor, (dir / name).c_str());
  const int error = errno;
  close(descriptor);
  if (!wrote) {
    return "no write";
  }
  if (expected_error != 0) {
    return result == -1 && error == expected_error
               ? ""
               : name + ": " + std::to_string(result) + ", " + std::strerror(error);
  }
  if (result != 0) {
    return name + ": " + std::to_string(result) + ", " + std::strerror(error);
  }
  return ReadText(dir / name) == text ? "" : name + " does not hold its text";
}

bool Skipped() {
  // qemu's user mode has no seccomp filters, and an i686 program that forks under it can hang.
  return kEmulator[0][0] != '\0';
}

// Where the system refuses to link by descriptor (ENOENT where the process may not, EPERM where
// a policy forbids it), the file is named through /proc, and from then on by that way alone.
TEST(LinkDescriptor, WhereTheSystemRefusesTheDescriptorGoesThroughProc) {
  if (Skipped()) {
    GTEST_SKIP() << "skipped: seccomp filters under an emulator";
  }
  for (const int refusal : {ENOENT, EPERM}) {
    SCOPED_TRACE(std::strerror(refusal));
    TempDir dir;
    if (!MakesFilesWithoutNames(dir.path())) {
      GTEST_SKIP() << "no files without names here";
    }
    const std::string said = InChild([&dir, refusal]() -> std::string {
      if (!RefuseLinkat(AT_EMPTY_PATH, refusal)) {
        return "skip";
      }
      std::string first = NameNewFile(dir.path(), "ONE", "one");
      if (!first.empty()) {
        return first;
      }
      // Were the descriptor tried again, this error, which is no refusal, would end the call.
      if (!RefuseLinkat(AT_EMPTY_PATH, EACCES)) {
        return "no second filter";
      }
      return NameNewFile(dir.path(), "TWO", "two");
    });
    if (said == "skip") {
      GTEST_SKIP() << "no seccomp filters here";
    }
    EXPECT_EQ(said, "");
  }
}

// Any other error of the link by descriptor (a name that is taken) is the call's answer, and no
// refusal: the next file is named by descriptor again, with /proc never asked.
TEST(LinkDescriptor, AnotherErrorIsTheAnswerAndNoRefusal) {
  if (Skipped()) {
    GTEST_SKIP() << "skipped: seccomp filters under an emulator";
  }
  TempDir dir;
  if (!MakesFilesWithoutNames(dir.path())) {
    GTEST_SKIP() << "no files without names here";
  }
  // Whether this process may link by descriptor at all (root, or a kernel that lets the opener).
  const int probe = open(dir.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(probe, 0);
  const bool by_descriptor =
      linkat(probe, "", AT_FDCWD, (dir / "PROBE").c_str(), AT_EMPTY_PATH) == 0;
  close(probe);
  if (!by_descriptor) {
    GTEST_SKIP() << "this process may not link by descriptor";
  }
  const std::string said = InChild([&dir]() -> std::string {
    if (!RefuseLinkat(AT_SYMLINK_FOLLOW, EACCES)) {
      return "skip";
    }
    std::string taken = NameNewFile(dir.path(), "PROBE", "taken", EEXIST);
    if (!taken.empty()) {
      return taken;
    }
    return NameNewFile(dir.path(), "ONE", "one");
  });
  if (said == "skip") {
    GTEST_SKIP() << "no seccomp filters here";
  }
  EXPECT_EQ(said, "");
  EXPECT_EQ(ReadText(dir / "PROBE"), "");
}

}  // namespace
}  // namespace d88test
