// Stand-ins for the writer's POSIX calls that see the new file's bits, change a name at the moment
// the writer places a file, and play a file system that lacks a call, for the tests of
// output_file_posix_test.cpp and output_file_linux_test.cpp.
#ifndef D88CUT_TESTS_EXTRACT_OUTPUT_FILE_INTERCEPT_H_
#define D88CUT_TESTS_EXTRACT_OUTPUT_FILE_INTERCEPT_H_

#include <sys/types.h>

#include <cerrno>

#include <functional>
#include <vector>

#include "platform/system_calls.h"

namespace d88test {

// What the calls that Intercept puts in the table saw, and what they do.
struct Intercepted {
  std::vector<mode_t> modes_written;  // the new file's bits at each write
  // Each runs once, right before the exchange of names of its turn.
  std::vector<std::function<void()> > before_exchanges;
  // Runs once, right before the first call that would give the final name a file.
  std::function<void()> before_placing;
  // Runs right before every such call, after before_placing.
  std::function<void()> before_each_placing;
  // What the file system lacks, as FUSE, bindfs, FAT and exFAT lack it.
  bool no_unnamed_files = false;  // O_TMPFILE: unnamed_files_error
  int unnamed_files_error = EOPNOTSUPP;
  bool no_rename_no_replace = false;  // RENAME_NOREPLACE: rename_no_replace_error
  int rename_no_replace_error = EINVAL;
  bool no_links = false;     // link(2): EPERM
  bool no_exchange = false;  // RENAME_EXCHANGE: EINVAL
  // Another run holds every hidden name the write draws: it makes a file there, holding
  // kOtherRunsFile, right before the write would.
  bool hidden_names_taken = false;
  int hidden_names_drawn = 0;
};

inline constexpr char kOtherRunsFile[] = "another run's file";

// Puts the stand-ins in the table for as long as it lives.
class Intercept {
 public:
  Intercept();
  ~Intercept();
  Intercept(const Intercept&) = delete;
  Intercept& operator=(const Intercept&) = delete;
  Intercepted state;

 private:
  platform::SystemCalls saved_;
};

}  // namespace d88test

#endif  // D88CUT_TESTS_EXTRACT_OUTPUT_FILE_INTERCEPT_H_
