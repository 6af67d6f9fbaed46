// Running the built tool on POSIX systems (posix_spawn, with pipes, FIFOs and pseudo-terminals as
// its streams), a shell beside the test, and the system's line ends and code page.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>

#include "test_util_posix.h"
#include "tool_command.h"

// POSIX leaves declaring it to the program; glibc declares it too, under _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace d88test {

namespace fs = std::filesystem;

std::string Lines(const std::string& text) {
  return text;
}

bool AnsiCodePageIsJapanese() {
  return true;
}

int AnsiCodePage() {
  return 0;
}

int StartShell(const std::string& script) {
  std::string shell = "/bin/sh";
  std::string option = "-c";
  std::string command = script;
  char* const argv[] = {shell.data(), option.data(), command.data(), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) {
    ADD_FAILURE() << "cannot start " << script;
    return -1;
  }
  return child;
}

int WaitFor(int child) {
  int raw = 0;
  while (child > 0 && waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  return child > 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

namespace {

// The environment with `extra` set over it.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> words;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string word = *entry;
    bool replaced = false;
    for (const std::string& setting : extra) {
      const std::string name = setting.substr(0, setting.find('=') + 1);
      replaced = replaced || word.compare(0, name.size(), name) == 0;
    }
    if (!replaced) {
      words.push_back(word);
    }
  }
  words.insert(words.end(), extra.begin(), extra.end());
  return words;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

void WriteAll(int descriptor, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return;  // the tool stopped reading
    }
    done += static_cast<std::size_t>(wrote);
  }
}

void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) {
    close(descriptor);
    descriptor = -1;
  }
}

// A new pseudo-terminal, both ends closed on exec: the tool gets its end through the spawn.
bool OpenTerminal(int& master, int& terminal) {
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
    return false;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(terminal, F_SETFD, FD_CLOEXEC);
  return true;
}

// A raw pseudo-terminal whose input queue holds `bytes`, all of them, before the tool starts.
bool StartTerminalInput(const Bytes& bytes, int& master, int& terminal) {
  if (bytes.size() > 4096 || !OpenTerminal(master, terminal)) {
    ADD_FAILURE() << "no terminal for " << bytes.size() << " bytes";
    return false;
  }
  termios raw{};
  tcgetattr(terminal, &raw);
  cfmakeraw(&raw);
  tcsetattr(terminal, TCSANOW, &raw);
  WriteAll(master, bytes);
  int held = 0;
  for (int wait = 0; wait < 10000 && ioctl(terminal, FIONREAD, &held) == 0 &&
                     held < static_cast<int>(bytes.size());
       ++wait) {
    usleep(1000);
  }
  EXPECT_EQ(held, static_cast<int>(bytes.size()));
  return true;
}

// The descriptors of one run. The tool's ends go to it through the spawn and are closed here
// after it; the test's ends feed its input and read what it writes.
struct Streams {
  int in = -1;              // the tool's standard input; -1 with Input::kClosed
  int out = -1;             // -1 with Output::kClosed
  int err = -1;             // -1 when merged into `out` or closed
  int feed = -1;            // the test's end of the input pipe
  int input_master = -1;    // the test's end of the input terminal
  int input_terminal = -1;  // kept open until the tool ends: its hang-up is what fails the read
  int master = -1;          // the test's end of the output terminal
  int out_pipe = -1;        // the test's ends of the output pipes
  int err_pipe = -1;
};

// The tool's standard input, and the test's end of it.
bool PrepareInput(const RunOptions& options, Streams& streams) {
  switch (options.input) {
    case Input::kNull:
    case Input::kFifo:  // opened by name once the tool runs
      streams.in = open("/dev/null", O_RDONLY | O_CLOEXEC);
      return true;
    case Input::kClosed:
      return true;
    case Input::kPipe: {
      int ends[2] = {-1, -1};
      if (pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return false;
      }
      streams.in = ends[0];
      streams.feed = ends[1];
      return true;
    }
    case Input::kTerminal:
      if (!StartTerminalInput(options.input_bytes, streams.input_master, streams.input_terminal)) {
        return false;
      }
      // A copy for the spawn, so that the test's own stays open.
      streams.in = fcntl(streams.input_terminal, F_DUPFD_CLOEXEC, 0);
      return streams.in >= 0;
  }
  return false;
}

// One output stream: `capture` names its file; `terminal` is the one terminal of the run.
bool PrepareOutput(Output choice, const fs::path& capture, int terminal, int& tool, int& test) {
  switch (choice) {
    case Output::kFile:
      tool = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      return tool >= 0;
    case Output::kPipe: {
      int ends[2] = {-1, -1};
      if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
      }
      test = ends[0];
      tool = ends[1];
      return true;
    }
    case Output::kTerminal:
      tool = dup(terminal);
      return tool >= 0 && fcntl(tool, F_SETFD, FD_CLOEXEC) == 0;
    case Output::kMerged:
      return true;  // the spawn makes standard error a copy of standard output
    case Output::kFull:
      tool = open("/dev/full", O_WRONLY | O_CLOEXEC);
      return tool >= 0;
    case Output::kClosed:
      return true;
    case Output::kGone: {
      int ends[2] = {-1, -1};
      if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
      }
      close(ends[0]);
      tool = ends[1];
      return true;
    }
  }
  return false;
}

bool PrepareOutputs(const RunOptions& options, const TempDir& capture, Streams& streams) {
  if (options.out == Output::kMerged) {
    ADD_FAILURE() << "only standard error can be merged";
    return false;
  }
  int terminal = -1;
  if ((options.out == Output::kTerminal || options.err == Output::kTerminal) &&
      !OpenTerminal(streams.master, terminal)) {
    ADD_FAILURE() << "openpty";
    return false;
  }
  const bool prepared =
      PrepareOutput(options.out, capture / "out", terminal, streams.out, streams.out_pipe) &&
      PrepareOutput(options.err, capture / "err", terminal, streams.err, streams.err_pipe);
  CloseIfOpen(terminal);
  if (!prepared) {
    ADD_FAILURE() << "cannot prepare the output streams";
  }
  return prepared;
}

// Spawns the tool on `streams`; its process id, or -1.
pid_t Start(const std::vector<std::string>& args, const fs::path& cwd, const RunOptions& options,
            const Streams& streams) {
  std::vector<std::string> words(std::begin(kEmulator), std::end(kEmulator));
  words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
  words.push_back(options.program.empty() ? ToolPath() : options.program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> environment = Environment(options.environment);
  const std::vector<char*> argv = Pointers(words);
  const std::vector<char*> envp = Pointers(environment);
  const std::string directory = cwd.string();

  // posix_spawn rather than fork: a dynamically linked i686 program that forks under qemu-i386
  // hangs in the child.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  const int err_from = options.err == Output::kMerged ? 1 : streams.err;
  for (const auto& [from, to] :
       {std::pair(streams.in, 0), std::pair(streams.out, 1), std::pair(err_from, 2)}) {
    if (from < 0) {
      posix_spawn_file_actions_addclose(&actions, to);
    } else {
      posix_spawn_file_actions_adddup2(&actions, from, to);
    }
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // SIGPIPE as a shell leaves it, whatever the test does with it: the tool is to keep going past
  // a pipe whose reader is gone of itself.
  sigaddset(&defaults, SIGPIPE);
  // SIGXFSZ at its default too, as a shell's `ulimit -f` leaves it: the tool must meet the limit
  // as a failed write, not be ended by it. The limit reaches the tool as the test's own, for the
  // moment of the spawn.
  sigaddset(&defaults, SIGXFSZ);
  rlimit saved_limit{};
  getrlimit(RLIMIT_FSIZE, &saved_limit);
  if (options.file_size_limit >= 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the test's own writes meanwhile
    rlimit limit = saved_limit;
    limit.rlim_cur = static_cast<rlim_t>(options.file_size_limit);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    child = -1;
  }
  if (options.file_size_limit >= 0) {
    setrlimit(RLIMIT_FSIZE, &saved_limit);
    std::signal(SIGXFSZ, SIG_DFL);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// Gives the tool its input: through the pipe or the FIFO, or by waiting until it has read what
// its terminal holds, after which that terminal's other end goes away.
void FeedInput(const RunOptions& options, pid_t child, Streams& streams) {
  if (options.input == Input::kFifo && child > 0) {
    // Opening blocks until the tool opens the FIFO to read it.
    streams.feed = open(options.input_fifo.c_str(), O_WRONLY | O_CLOEXEC);
  }
  if (streams.feed >= 0) {
    WriteAll(streams.feed, options.input_bytes);
    CloseIfOpen(streams.feed);
  }
  if (streams.input_master >= 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int held = 1;
    siginfo_t ended{};
    while (child > 0 && ioctl(streams.input_terminal, FIONREAD, &held) == 0 && held > 0 &&
           std::chrono::steady_clock::now() < deadline &&
           waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == 0) {
      usleep(1000);
    }
    EXPECT_EQ(held, 0) << "the tool did not read its terminal";
    CloseIfOpen(streams.input_master);
  }
}

// Reads the test's ends of the output terminal and pipes until each ends (a terminal's master
// reads EIO once the tool has closed its side), into `texts`, in the order of `descriptors`.
void ReadOutputs(const std::vector<int*>& descriptors, std::vector<std::string>& texts) {
  texts.assign(descriptors.size(), std::string());
  for (;;) {
    std::vector<pollfd> waiting;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
      if (*descriptors[i] >= 0) {
        waiting.push_back({*descriptors[i], POLLIN, 0});
        which.push_back(i);
      }
    }
    if (waiting.empty()) {
      return;
    }
    if (poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      ADD_FAILURE() << "poll";
      return;
    }
    for (std::size_t k = 0; k < waiting.size(); ++k) {
      if (waiting[k].revents == 0) {
        continue;
      }
      char chunk[4096];
      const ssize_t got = read(waiting[k].fd, chunk, sizeof chunk);
      if (got > 0) {
        texts[which[k]].append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        int& ended = *descriptors[which[k]];
        CloseIfOpen(ended);
      }
    }
  }
}

// What the tool wrote, and its exit status.
RunResult Collect(const RunOptions& options, pid_t child, const TempDir& capture,
                  Streams& streams) {
  std::vector<std::string> texts;
  ReadOutputs({&streams.master, &streams.out_pipe, &streams.err_pipe}, texts);
  RunResult result;
  result.status = WaitFor(child);
  CloseIfOpen(streams.input_terminal);
  const auto text = [&](Output choice, const char* file, const std::string& piped) {
    switch (choice) {
      case Output::kFile:
        return ReadText(capture / file);
      case Output::kPipe:
        return piped;
      case Output::kTerminal:
        return options.out == Output::kTerminal ? std::string() : texts[0];
      case Output::kMerged:
      case Output::kFull:
      case Output::kClosed:
      case Output::kGone:
        break;
    }
    return std::string();
  };
  result.out = options.out == Output::kTerminal ? texts[0] : text(options.out, "out", texts[1]);
  result.err = text(options.err, "err", texts[2]);
  return result;
}

}  // namespace

RunResult RunTool(const std::vector<std::string>& args, const fs::path& cwd,
                  const RunOptions& options) {
  // The tool's writes to a pipe it was given must fail as they would for any program; the test's
  // own write to a tool that has stopped reading must not kill the test.
  std::signal(SIGPIPE, SIG_IGN);
  TempDir capture;
  Streams streams;
  RunResult result;
  if (PrepareInput(options, streams) && PrepareOutputs(options, capture, streams)) {
    const pid_t child = Start(args, cwd, options, streams);
    // The tool has its own copies now: the test keeps only its ends, so that each stream ends
    // when the tool has done with it.
    for (int* tool_end : {&streams.in, &streams.out, &streams.err}) {
      CloseIfOpen(*tool_end);
    }
    FeedInput(options, child, streams);
    result = Collect(options, child, capture, streams);
  }
  for (int* left :
       {&streams.in, &streams.out, &streams.err, &streams.feed, &streams.input_master,
        &streams.input_terminal, &streams.master, &streams.out_pipe, &streams.err_pipe}) {
    CloseIfOpen(*left);
  }
  return result;
}

namespace {

std::string Quoted(const std::string& word) {
  return "'" + word + "'";
}

}  // namespace

std::string ProgramCommand(const std::string& program, const std::vector<std::string>& args,
                           const fs::path& dir) {
  std::string command = "cd " + Quoted(dir.string()) + " &&";
  for (const char* word : kEmulator) {
    if (word[0] != '\0') {
      command += " " + Quoted(word);
    }
  }
  command += " " + Quoted(fs::absolute(program).string());
  for (const std::string& arg : args) {
    command += " " + Quoted(arg);
  }
  return command + " >/dev/null 2>&1; exit $?";
}

StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const fs::path& dir, bool own_console) {
  static_cast<void>(own_console);  // a console is Windows' alone
  return StartShell(ProgramCommand(program, args, dir));
}

int FinishProgram(StartedProgram started) {
  return WaitFor(static_cast<int>(started));
}

bool MakesFilesWithoutNames(const fs::path& dir) {
#if defined(O_TMPFILE)
  const int descriptor = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (descriptor >= 0) {
    close(descriptor);
    return true;
  }
#endif
  static_cast<void>(dir);
  return false;
}

namespace {

// /dev/fd lists the process's descriptors on Linux (through /proc) and on the BSDs and macOS.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/dev/fd")) {
    ++count;
  }
  return count;
}

}  // namespace

HeldFiles::HeldFiles(std::vector<fs::path> files)
    : files_(std::move(files)), before_(OpenDescriptors()) {}

bool HeldFiles::HoldsOnly(const fs::path& /*path*/) const {
  return OpenDescriptors() == before_ + 1;
}

bool HeldFiles::HoldsNone() const {
  return OpenDescriptors() == before_;
}

bool HasFifos() {
  return true;
}

StartedProgram FillFifo(const fs::path& path, std::int64_t size) {
  if (mkfifo(path.c_str(), 0600) != 0) {
    ADD_FAILURE() << "mkfifo " << path;
    return -1;
  }
  return StartShell("head -c " + std::to_string(size) + " /dev/zero >" + Quoted(path.string()));
}

bool MakesSymbolicLinks() {
  return true;
}

bool GathersStartFacts() {
  return false;
}

int MergeStandardError() {
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(1, 2);
  return saved;
}

void RestoreStandardError(int saved) {
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
}

bool BackslashSeparatesFolders() {
  return false;
}

bool HasPermissionBits() {
  return true;
}

bool ExchangesNames() {
#if defined(__linux__)
  return true;
#else
  return false;
#endif
}

FileModeMask::FileModeMask(unsigned mask) : saved_(umask(static_cast<mode_t>(mask))) {}

FileModeMask::~FileModeMask() {
  umask(static_cast<mode_t>(saved_));
}

bool SlashQuestionIsAnOption() {
  return false;
}

bool FileNamesAreUtf16() {
  return false;
}

bool FileNamesIgnoreCase() {
  return false;
}

bool HasFullDevice() {
  return true;
}

bool TakesPipedInput() {
  return true;
}

std::vector<StreamInput> StreamInputs() {
  return {{"/dev/stdin from a pipe",
           [](const fs::path& /*dir*/, RunOptions& options) {
             options.input = Input::kPipe;
             return std::string("/dev/stdin");
           },
           true},
          {"a FIFO",
           [](const fs::path& dir, RunOptions& options) {
             EXPECT_EQ(mkfifo((dir / "disk.fifo").c_str(), 0600), 0);
             options.input = Input::kFifo;
             options.input_fifo = dir / "disk.fifo";
             return std::string("disk.fifo");
           },
           false}};
}

bool MakeSparseFile(const fs::path& path) {
  WriteFile(path, {});
  return true;
}

std::optional<std::uint64_t> RoomTaken(const fs::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    ADD_FAILURE() << "stat " << path;
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

}  // namespace d88test
