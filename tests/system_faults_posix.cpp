// The fault-injecting table of POSIX calls: each records itself and fails when it is the one
// chosen, with the chosen errno.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "system_faults_state.h"

namespace d88test {
namespace faults {
namespace {

// The -1 is cast to the call's own return type, so one template serves int, ssize_t and off_t.
// Callers reach it only in the failing branch, which leaves errno alone when the real call runs.
template <typename Result>
Result Fail() {
  errno = State().error;
  return static_cast<Result>(-1);
}

int Open(const char* path, int flags, mode_t mode) {
  // The writer's new files: under a hidden name, or in a folder with no name (O_TMPFILE).
#if defined(O_TMPFILE)
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
#else
  const bool unnamed = false;
#endif
  // The test for an unnamed file compares all the bits of O_TMPFILE, since on Linux that flag
  // includes O_DIRECTORY and a plain folder open would otherwise pass for one.
  const bool writer = unnamed || std::strstr(path, ".d88cut-") != nullptr;
  if (Hit("open", writer ? Side::kWriter : Side::kReader, path)) {
    return Fail<int>();
  }
  const int descriptor = Real().open(path, flags, mode);
  if (descriptor >= 0 && writer) {
    // Later calls carry only the descriptor, so it is remembered here for SideOf to tell the
    // writer's from the reader's.
    State().writer_handles.insert(descriptor);
  }
  return descriptor;
}

// A failed close still closes, as Linux's does.
int Close(int descriptor) {
  // The side is looked up before the descriptor is forgotten. It must be forgotten because the
  // system reuses numbers: a D88 file opened next may get the same one and would count as the
  // writer's.
  const Side side = SideOf(descriptor);
  State().writer_handles.erase(descriptor);
  const bool fail = Hit("close", side);
  const int closed = Real().close(descriptor);
  // Fail comes after the real close, so that the chosen errno is the one the caller sees.
  return fail ? Fail<int>() : closed;
}

int Fstat(int descriptor, struct stat* status) {
  return Hit("fstat", SideOf(descriptor)) ? Fail<int>() : Real().fstat(descriptor, status);
}

// A call by path has no descriptor to look up, so this and the other path calls are recorded as
// the writer's outright.
int Lstat(const char* path, struct stat* status) {
  return Hit("lstat", Side::kWriter) ? Fail<int>() : Real().lstat(path, status);
}

int Stat(const char* path, struct stat* status) {
  return Hit("stat", Side::kWriter) ? Fail<int>() : Real().stat(path, status);
}

int Access(const char* path, int mode) {
  return Hit("access", Side::kWriter) ? Fail<int>() : Real().access(path, mode);
}

off_t Lseek(int descriptor, off_t offset, int whence) {
  return Hit("lseek", SideOf(descriptor)) ? Fail<off_t>()
                                          : Real().lseek(descriptor, offset, whence);
}

ssize_t Read(int descriptor, void* buffer, size_t count) {
  return Hit("read", SideOf(descriptor)) ? Fail<ssize_t>() : Real().read(descriptor, buffer, count);
}

// Only this read names an offset, so it alone goes through HitRead and can meet the unreadable
// span; Read fails by call number only.
ssize_t Pread(int descriptor, void* buffer, size_t count, off_t offset) {
  return HitRead("pread", SideOf(descriptor), offset, count)
             ? Fail<ssize_t>()
             : Real().pread(descriptor, buffer, count, offset);
}

ssize_t Write(int descriptor, const void* buffer, size_t count) {
  if (Hit("write", SideOf(descriptor))) {
    return Fail<ssize_t>();
  }
  // A limit of 0 reports no progress without making the real call. Otherwise the write is cut
  // short: 4096 bytes under a limit of 100 pass on 100, and the caller has to write the rest.
  return State().write_limit == 0
             ? 0
             : Real().write(descriptor, buffer, std::min(count, State().write_limit));
}

int Fchmod(int descriptor, mode_t mode) {
  return Hit("fchmod", SideOf(descriptor)) ? Fail<int>() : Real().fchmod(descriptor, mode);
}

int Rename(const char* from, const char* to) {
  return Hit("rename", Side::kWriter) ? Fail<int>() : Real().rename(from, to);
}

int Exchange(const char* one, const char* other) {
  return Hit("exchange", Side::kWriter) ? Fail<int>() : Real().exchange(one, other);
}

int RenameNoReplace(const char* from, const char* to) {
  return Hit("rename_no_replace", Side::kWriter) ? Fail<int>() : Real().rename_no_replace(from, to);
}

int Link(const char* from, const char* to) {
  return Hit("link", Side::kWriter) ? Fail<int>() : Real().link(from, to);
}

int LinkDescriptor(int descriptor, const char* to) {
  // The target name goes into the record here, which the calls by path other than open leave
  // empty.
  return Hit("link_descriptor", Side::kWriter, to) ? Fail<int>()
                                                   : Real().link_descriptor(descriptor, to);
}

int Unlink(const char* path) {
  return Hit("unlink", Side::kWriter) ? Fail<int>() : Real().unlink(path);
}

// The entries are matched by position, so they must keep the member order of
// platform::SystemCalls. Several share a signature, such as Rename, Exchange, RenameNoReplace and
// Link, and swapping two of them would still compile.
constexpr platform::SystemCalls kFaulty = {
    Open,   Close,  Fstat,    Lstat,           Stat, Access,         Lseek, Read, Pread, Write,
    Fchmod, Rename, Exchange, RenameNoReplace, Link, LinkDescriptor, Unlink};

}  // namespace

const platform::SystemCalls& Faulty() {
  return kFaulty;
}

}  // namespace faults

int IoError() {
  return EIO;
}

int NameTaken() {
  return EEXIST;
}

int Interrupted() {
  return EINTR;
}

const char* SeekTestCall() {
  return "lseek";
}

const char* ReadCall() {
  return "read";
}

}  // namespace d88test
