// The stand-ins for the writer's POSIX calls, and the table that holds them while an Intercept
// lives.
#include "output_file_intercept.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace d88test {
namespace {

Intercepted* intercepted = nullptr;

ssize_t WriteSeeingMode(int descriptor, const void* buffer, size_t count) {
  struct stat status {};
  EXPECT_EQ(fstat(descriptor, &status), 0);
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 is
  // recorded as 0644.
  intercepted->modes_written.push_back(status.st_mode & 07777);
  return platform::RealSystemCalls().write(descriptor, buffer, count);
}

int Lacking(bool lacks, int error) {
  if (lacks) {
    errno = error;
  }
  return lacks ? -1 : 0;
}

bool IsHidden(const char* path) {
  return std::string(path).find(".d88cut-") != std::string::npos;
}

// As another run that drew the same hidden name a moment before.
void TakeHiddenName(const char* path) {
  if (!intercepted->hidden_names_taken || !IsHidden(path)) {
    return;
  }
  const platform::SystemCalls real = platform::RealSystemCalls();
  const int descriptor = real.open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  ASSERT_GE(descriptor, 0) << path;
  const auto size = static_cast<ssize_t>(sizeof kOtherRunsFile - 1);
  EXPECT_EQ(real.write(descriptor, kOtherRunsFile, sizeof kOtherRunsFile - 1), size);
  EXPECT_EQ(real.close(descriptor), 0);
  ++intercepted->hidden_names_drawn;
}

void BeforePlacing(const char* to) {
  if (IsHidden(to)) {
    return;
  }
  if (intercepted->before_placing) {
    intercepted->before_placing();
    // Cleared once run, so later placings skip it and a test can tell from the empty function that
    // it ran.
    intercepted->before_placing = nullptr;
  }
  if (intercepted->before_each_placing) {
    intercepted->before_each_placing();
  }
}

int OpenAsTheFileSystemCan(const char* path, int flags, mode_t mode) {
#if defined(O_TMPFILE)
  // On Linux O_TMPFILE includes the bit of O_DIRECTORY, so all its bits are compared; a plain open
  // of a folder must not match.
  if ((flags & O_TMPFILE) == O_TMPFILE && intercepted->no_unnamed_files) {
    return Lacking(true, intercepted->unnamed_files_error);
  }
#endif
  if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
    TakeHiddenName(path);
  }
  return platform::RealSystemCalls().open(path, flags, mode);
}

int ExchangeAfterAChange(const char* one, const char* other) {
  if (!intercepted->before_exchanges.empty()) {
    // Copied and taken off the list before it runs, so each exchange uses up one entry: with two
    // entries, the third exchange goes ahead unchanged.
    const std::function<void()> change = intercepted->before_exchanges.front();
    intercepted->before_exchanges.erase(intercepted->before_exchanges.begin());
    change();
  }
  return intercepted->no_exchange ? Lacking(true, EINVAL)
                                  : platform::RealSystemCalls().exchange(one, other);
}

int RenameNoReplaceAfterAChange(const char* from, const char* to) {
  // The change comes even when this call is then refused, so the next way the writer tries meets
  // the name already changed.
  BeforePlacing(to);
  return intercepted->no_rename_no_replace
             ? Lacking(true, intercepted->rename_no_replace_error)
             : platform::RealSystemCalls().rename_no_replace(from, to);
}

int LinkAfterAChange(const char* from, const char* to) {
  BeforePlacing(to);
  return intercepted->no_links ? Lacking(true, EPERM) : platform::RealSystemCalls().link(from, to);
}

int LinkDescriptorAfterAChange(int descriptor, const char* to) {
  // Of these two steps, the first acts on hidden names alone and the second on other names alone.
  TakeHiddenName(to);
  BeforePlacing(to);
  return platform::RealSystemCalls().link_descriptor(descriptor, to);
}

int RenameAfterAChange(const char* from, const char* to) {
  BeforePlacing(to);
  return platform::RealSystemCalls().rename(from, to);
}

}  // namespace

Intercept::Intercept() : saved_(platform::system_calls) {
  intercepted = &state;
  platform::system_calls.open = OpenAsTheFileSystemCan;
  platform::system_calls.write = WriteSeeingMode;
  platform::system_calls.exchange = ExchangeAfterAChange;
  platform::system_calls.rename_no_replace = RenameNoReplaceAfterAChange;
  platform::system_calls.link = LinkAfterAChange;
  platform::system_calls.link_descriptor = LinkDescriptorAfterAChange;
  platform::system_calls.rename = RenameAfterAChange;
}

Intercept::~Intercept() {
  platform::system_calls = saved_;
  intercepted = nullptr;
}

}  // namespace d88test
