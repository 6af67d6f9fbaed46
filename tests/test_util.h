// Helpers shared by the tests: temporary folders, byte comparison with hex dumps, and running
// the built d88cut.
#ifndef D88CUT_TESTS_TEST_UTIL_H_
#define D88CUT_TESTS_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "d88_writer.h"

namespace d88test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Equal bytes, or a message with the first differing offset and both sides as hex around it.
::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual);
Bytes ToBytes(const std::string& text);

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Where the tool's standard input comes from.
enum class Input {
  kNull,    // the null device: no bytes at all
  kClosed,  // no standard input at all (<&-)
  kPipe,    // a pipe fed `RunOptions::input_bytes`
  // `input_bytes` fed through the FIFO `RunOptions::input_fifo`, which the tool opens by name (on
  // Windows, a named pipe made here); standard input itself is the null device
  kFifo,
  // a pseudo-terminal that holds `input_bytes` (at most 4 KiB) and hangs up once the tool has
  // read them, so that its next read fails with EIO
  kTerminal,
};

// Where one of the tool's output streams goes.
enum class Output {
  kFile,      // a file of its own
  kPipe,      // a pipe the test reads while the tool runs
  kTerminal,  // a pseudo-terminal, one for both streams where both go to one
  kMerged,    // standard error only: where standard output goes (2>&1)
  kFull,      // the full device, where every write fails with ENOSPC (POSIX)
  kClosed,    // no stream at all (>&-)
  kGone,      // a pipe whose reader has gone before the tool starts; SIGPIPE at its default
};

// How the tool is started: one choice per stream. Windows takes the null device or a named pipe
// as input and files, closed streams or gone pipes as outputs, merged or not, and nothing else.
struct RunOptions {
  std::string program;  // another built program to start in the tool's place (a test helper)
  std::vector<std::string> environment;  // NAME=VALUE, in addition to the test's own (POSIX)
  Input input = Input::kNull;
  Bytes input_bytes;
  std::filesystem::path input_fifo;
  Output out = Output::kFile;
  Output err = Output::kFile;
  long file_size_limit = -1;  // bytes any file may grow to, SIGXFSZ at its default (POSIX)
};

// Runs the built d88cut (through the cross-compiling emulator, where there is one) with `args` in
// the folder `cwd`, capturing what it writes: with both streams on the terminal, `out` holds what
// the terminal shows and `err` is empty; merged, `err` is empty. Arguments are UTF-8 on Windows;
// one that is not UTF-8 is in the code page.
RunResult RunTool(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                  const RunOptions& options = {});
std::string ToolPath();

// The platform's line end as the console's text streams write it.
std::string Lines(const std::string& text);

// Whether narrow strings are Shift_JIS (code page 932) for the system's file functions, as on a
// Japanese Windows system; always true elsewhere, where file names are bytes.
bool AnsiCodePageIsJapanese();
// The system's code page for narrow strings on Windows (GetACP); 0 elsewhere.
int AnsiCodePage();

// A built program started beside the test and not yet waited for: a process handle on Windows,
// a process number elsewhere.
using StartedProgram = std::intptr_t;
// `program` with `args` in `dir`, its output to nowhere, started without waiting for it;
// `own_console` (Windows only) gives it a console of its own, for a Ctrl-C to come from.
StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& dir, bool own_console = false);
// Its exit status once it has ended: 128 + the signal's number for one that a signal ended; -1
// for one that did not start.
int FinishProgram(StartedProgram started);

// Whether files in `dir` can be made with no name until they are whole (Linux's O_TMPFILE);
// false on Windows.
bool MakesFilesWithoutNames(const std::filesystem::path& dir);

// What this process holds open of `files`, to tell that a reader closed what it opened: on
// POSIX systems by the count of its descriptors (Linux's /proc/self/fd), on Windows by whether an
// open that shares nothing fails for each file.
class HeldFiles {
 public:
  // Taken while none of `files` is open.
  explicit HeldFiles(std::vector<std::filesystem::path> files);
  // `path`, one of the files, is held open, and nothing else is.
  bool HoldsOnly(const std::filesystem::path& path) const;
  bool HoldsNone() const;

 private:
  std::vector<std::filesystem::path> files_;
  // The descriptors open when taken: POSIX only, since Windows asks of each file.
  [[maybe_unused]] std::size_t before_ = 0;
};

// Whether the system has FIFOs that a program beside the test can fill (POSIX); not Windows.
bool HasFifos();
// Makes the FIFO `path` and starts a program that writes `size` zero bytes into it;
// FinishProgram gives its status.
StartedProgram FillFifo(const std::filesystem::path& path, std::int64_t size);

// Whether a test may make symbolic links: not on Windows, where they need a privilege.
bool MakesSymbolicLinks();
// Whether the system tells more of how a program was started than its parent (a console's
// input and processes, Wine): Windows does; elsewhere those facts stay unset.
bool GathersStartFacts();

// Whether a backslash parts a folder from a name, as on Windows; elsewhere it is part of a name.
bool BackslashSeparatesFolders();
// Whether files have POSIX permission bits, which a umask takes from new ones; not on Windows.
bool HasPermissionBits();
// Whether the writer puts a new file in place by an exchange of names, which only Linux has.
bool ExchangesNames();

// The umask set to `mask` for as long as it lives, where files have permission bits.
class FileModeMask {
 public:
  explicit FileModeMask(unsigned mask);
  ~FileModeMask();
  FileModeMask(const FileModeMask&) = delete;
  FileModeMask& operator=(const FileModeMask&) = delete;

 private:
  [[maybe_unused]] unsigned saved_ = 0;  // the mask before, where there is one
};

// This process's standard error sent where its standard output goes; what it was, for
// RestoreStandardError to put back.
int MergeStandardError();
void RestoreStandardError(int saved);

// Whether "/?" is an option word, as on Windows; elsewhere it is an absolute path.
bool SlashQuestionIsAnOption();
// Whether the system's file names are UTF-16 (Windows), rather than bytes.
bool FileNamesAreUtf16();
// Whether names that differ only in letter case are one name, as Windows' are.
bool FileNamesIgnoreCase();

// Whether RunTool can give the tool the full device (POSIX), or a pipe as its standard input
// (POSIX); Windows has neither.
bool HasFullDevice();
bool TakesPipedInput();

// A stream that cannot seek, as this platform gives one to the tool: a pipe or a FIFO on POSIX
// systems, a named pipe on Windows. `prepare` makes what it needs in `dir`, sets `options` for
// it (the bytes it carries already there) and gives the word that names it to the tool.
struct StreamInput {
  const char* what;
  std::function<std::string(const std::filesystem::path& dir, RunOptions& options)> prepare;
  bool holds_only_the_outputs;  // whether `dir` then holds only what the run writes
};
std::vector<StreamInput> StreamInputs();

// An empty file at `path` whose gaps take no room once written: marked so where the file system
// must be told first (NTFS); false where it cannot be.
bool MakeSparseFile(const std::filesystem::path& path);
// The room a file takes on its disk, where the system tells it by its blocks (POSIX); nothing on
// Windows, where a file marked sparse is known to be one.
std::optional<std::uint64_t> RoomTaken(const std::filesystem::path& path);

// The bytes of a file, as a string.
std::string ReadText(const std::filesystem::path& path);

// Names of the entries of a folder, sorted.
std::vector<std::string> ListDir(const std::filesystem::path& dir);
// Those of them that are the writer's new files (".NAME.d88cut-XXXXXX"), left behind.
std::vector<std::string> LeftBehind(const std::filesystem::path& dir);

}  // namespace d88test

#endif  // D88CUT_TESTS_TEST_UTIL_H_
