// Fault injection through the table of system calls that the reader and the writer make
// (d88/system_calls.h): counts every call and fails the Nth with a chosen error, in-process, so
// that it works the same natively, under qemu and under Wine.
#ifndef D88CUT_TESTS_SYSTEM_FAULTS_H_
#define D88CUT_TESTS_SYSTEM_FAULTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d88test {

// Whose call it is: the reader's, on the D88 file, or the writer's, on an output.
enum class Side { kReader, kWriter };

struct SystemCall {
  std::string name;  // as the table names it: "pread", "rename", "write_file", ...
  Side side;
  std::string path;  // what an open names, as UTF-8
};

struct FaultState;

// While one lives, every call through the table is recorded, and call number `fail_at` (from
// 1; 0 for none) fails with `error`: an errno value, or a Windows error code.
class SystemFaults {
 public:
  SystemFaults(int fail_at, int error);
  ~SystemFaults();
  SystemFaults(const SystemFaults&) = delete;
  SystemFaults& operator=(const SystemFaults&) = delete;

  const std::vector<SystemCall>& Calls() const;
  // Whether the call to fail was reached, and failed.
  bool Failed() const;
  // Fails call number `call` too.
  void FailAlso(int call);
  // From now on each positioned read of the D88 file that reaches into bytes [begin, end) fails,
  // with `error`, as a dump on a medium with a bad spot there does.
  void MakeUnreadable(std::int64_t begin, std::int64_t end);
  // From now on each write takes at most `bytes` bytes; none at all, without an error, for 0.
  void LimitWrites(std::size_t bytes);

 private:
  FaultState* state_;  // the one state the calls in the table share
};

// The error every call can fail with (EIO; ERROR_IO_DEVICE on Windows), and the interruption
// (EINTR) that POSIX calls may meet; 0 on Windows, which has none.
int IoError();
int Interrupted();
// The error of a new file's name already taken (EEXIST; ERROR_FILE_EXISTS on Windows).
int NameTaken();
// The table's names for the reader's look at whether a file can seek (lseek; get_file_type on
// Windows) and for its read (read; read_file on Windows).
const char* SeekTestCall();
const char* ReadCall();

}  // namespace d88test

#endif  // D88CUT_TESTS_SYSTEM_FAULTS_H_
