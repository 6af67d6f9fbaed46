#include "test_util.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tool_command.h"

#if defined(_WIN32)
#include <windows.h>

#include "d88/wide_text.h"
#else
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

// POSIX leaves declaring it to the program; glibc declares it too, under _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)
#endif

namespace d88test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = fs::temp_directory_path() /
          ("d88cut-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(path_, error);
}

namespace {

std::string HexAround(const Bytes& bytes, std::size_t at) {
  std::ostringstream out;
  const std::size_t begin = at < 8 ? 0 : at - 8;
  const std::size_t end = std::min(bytes.size(), at + 8);
  char cell[4];
  for (std::size_t i = begin; i < end; ++i) {
    std::snprintf(cell, sizeof cell, "%02X", bytes[i]);
    out << (i == at ? "[" : " ") << cell << (i == at ? "]" : "");
  }
  return out.str();
}

std::string ReadText(const fs::path& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual) {
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t at = 0;
  while (at < common && expected[at] == actual[at]) {
    ++at;
  }
  if (at == common && expected.size() == actual.size()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "bytes differ at offset " << at << " (expected " << expected.size() << " bytes, got "
         << actual.size() << ")\n  expected:" << HexAround(expected, at)
         << "\n  actual:  " << HexAround(actual, at);
}

Bytes ToBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

std::string ToolPath() {
  return fs::absolute(fs::path(kToolFile)).make_preferred().string();
}

std::string Lines(const std::string& text) {
#if defined(_WIN32)
  std::string out;
  for (char ch : text) {
    out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  }
  return out;
#else
  return text;
#endif
}

bool AnsiCodePageIsJapanese() {
#if defined(_WIN32)
  return GetACP() == 932;
#else
  return true;
#endif
}

int AnsiCodePage() {
#if defined(_WIN32)
  return static_cast<int>(GetACP());
#else
  return 0;
#endif
}

#if defined(_WIN32)

namespace {

// Writes `bytes` into the server end of a named pipe once the tool has opened it, then closes
// it, which the tool reads as the end; gives up when the tool ends without opening it.
void FeedPipe(HANDLE pipe, const Bytes& bytes, HANDLE tool) {
  OVERLAPPED at{};
  at.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool connected = ConnectNamedPipe(pipe, &at) != 0 || GetLastError() == ERROR_PIPE_CONNECTED;
  if (!connected && GetLastError() == ERROR_IO_PENDING) {
    const HANDLE either[] = {at.hEvent, tool};
    DWORD unused = 0;
    connected = WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0 &&
                GetOverlappedResult(pipe, &at, &unused, FALSE) != 0;
    if (!connected) {
      CancelIo(pipe);
    }
  }
  std::size_t done = 0;
  while (connected && done < bytes.size()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD wrote = 0;
    ResetEvent(at.hEvent);
    if ((WriteFile(pipe, bytes.data() + done, chunk, nullptr, &at) == 0 &&
         GetLastError() != ERROR_IO_PENDING) ||
        GetOverlappedResult(pipe, &at, &wrote, TRUE) == 0) {
      break;
    }
    done += wrote;
  }
  if (connected) {
    FlushFileBuffers(pipe);  // until the tool has read everything
  }
  CloseHandle(at.hEvent);
  CloseHandle(pipe);
}

HANDLE OpenForChild(const fs::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

RunResult RunTool(const std::vector<std::string>& args, const fs::path& cwd,
                  const RunOptions& options) {
  EXPECT_TRUE(options.environment.empty() &&
              options.input.has_value() == !options.input_fifo.empty() && !options.input_closed &&
              !options.input_terminal && !options.stdout_terminal && !options.stderr_terminal &&
              options.file_size_limit < 0)
      << "not on Windows";
  // The tool opens the pipe by its name; the server end is fed once it has.
  HANDLE pipe = INVALID_HANDLE_VALUE;
  if (options.input) {
    pipe = CreateNamedPipeW(options.input_fifo.wstring().c_str(),
                            PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                            1, 65536, 65536, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "CreateNamedPipeW: " << GetLastError();
      return {};
    }
  }
  TempDir capture;
  const std::wstring tool = fs::path(ToolPath()).wstring();
  // No word here holds a double quote.
  std::wstring command = L"\"" + tool + L"\"";
  for (const std::string& arg : args) {
    command += L" \"" + d88::WideName(arg) + L"\"";
  }
  const HANDLE in = OpenForChild("NUL", false);
  const HANDLE out = OpenForChild(capture / "out", true);
  const HANDLE err = options.merge_streams ? out : OpenForChild(capture / "err", true);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  RunResult result;
  if (CreateProcessW(tool.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     cwd.wstring().c_str(), &startup, &process) != 0) {
    if (pipe != INVALID_HANDLE_VALUE) {
      FeedPipe(pipe, *options.input, process.hProcess);  // closes the pipe
      pipe = INVALID_HANDLE_VALUE;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (pipe != INVALID_HANDLE_VALUE) {
    CloseHandle(pipe);
  }
  for (const HANDLE handle : {in, out, err}) {
    if (handle != INVALID_HANDLE_VALUE && (handle != err || err != out)) {
      CloseHandle(handle);
    }
  }
  result.out = ReadText(capture / "out");
  if (!options.merge_streams) {
    result.err = ReadText(capture / "err");
  }
  return result;
}

#else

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

std::string ReadAll(int descriptor) {
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return text;  // a terminal's master reads EIO once the tool has closed its side
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

// A raw pseudo-terminal whose input queue holds `bytes`, all of them, before the tool starts.
bool StartTerminalInput(const Bytes& bytes, int& master, int& terminal) {
  if (bytes.size() > 4096 || openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "no terminal for " << bytes.size() << " bytes";
    return false;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(terminal, F_SETFD, FD_CLOEXEC);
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

}  // namespace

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

RunResult RunTool(const std::vector<std::string>& args, const fs::path& cwd,
                  const RunOptions& options) {
  TempDir capture;
  std::vector<std::string> words(std::begin(kEmulator), std::end(kEmulator));
  words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
  words.push_back(ToolPath());
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> environment = Environment(options.environment);
  const std::vector<char*> argv = Pointers(words);
  const std::vector<char*> envp = Pointers(environment);
  const std::string directory = cwd.string();

  // The tool's writes to a pipe it was given must fail as they would for any program; the test's
  // own write to a tool that has stopped reading must not kill the test.
  std::signal(SIGPIPE, SIG_IGN);
  int input[2] = {-1, -1};
  const bool through_fifo = options.input && !options.input_fifo.empty();
  if (options.input && !through_fifo && !options.input_terminal && pipe2(input, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  int input_master = -1;
  int input_terminal = -1;
  if (options.input && options.input_terminal &&
      !StartTerminalInput(*options.input, input_master, input_terminal)) {
    return {};
  }
  int master = -1;
  int terminal = -1;
  if (options.stdout_terminal || options.stderr_terminal) {
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty";
      return {};
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
  }
  const int out = open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);

  // posix_spawn rather than fork: a dynamically linked i686 program that forks under qemu-i386
  // hangs in the child.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  if (options.input_closed) {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions,
                                     input_terminal >= 0 ? input_terminal
                                     : input[0] >= 0     ? input[0]
                                                         : null,
                                     0);
  }
  posix_spawn_file_actions_adddup2(&actions, options.stdout_terminal ? terminal : out, 1);
  posix_spawn_file_actions_adddup2(&actions,
                                   options.merge_streams     ? 1
                                   : options.stderr_terminal ? terminal
                                                             : err,
                                   2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // The file-size limit and the ignored SIGXFSZ reach the tool as the test's own, for the moment
  // of the spawn.
  rlimit saved_limit{};
  getrlimit(RLIMIT_FSIZE, &saved_limit);
  if (options.file_size_limit >= 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_limit;
    limit.rlim_cur = static_cast<rlim_t>(options.file_size_limit);
    setrlimit(RLIMIT_FSIZE, &limit);
  } else {
    sigaddset(&defaults, SIGXFSZ);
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
  for (const int descriptor : {input[0], terminal, out, err, null}) {
    if (descriptor >= 0) {
      close(descriptor);
    }
  }
  if (through_fifo && child > 0) {
    // Opening blocks until the tool opens the FIFO to read it.
    input[1] = open(options.input_fifo.c_str(), O_WRONLY | O_CLOEXEC);
  }
  if (options.input && input[1] >= 0) {
    WriteAll(input[1], *options.input);
    close(input[1]);
  }
  if (input_master >= 0) {
    // Once the tool has read what the terminal holds, its other end goes away.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int held = 1;
    siginfo_t ended{};
    while (child > 0 && ioctl(input_terminal, FIONREAD, &held) == 0 && held > 0 &&
           std::chrono::steady_clock::now() < deadline &&
           waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == 0) {
      usleep(1000);
    }
    EXPECT_EQ(held, 0) << "the tool did not read its terminal";
    close(input_master);
  }
  RunResult result;
  std::string shown;
  if (master >= 0) {
    shown = ReadAll(master);
    close(master);
  }
  result.status = WaitFor(child);
  if (input_terminal >= 0) {
    close(input_terminal);
  }
  result.out = options.stdout_terminal ? shown : ReadText(capture / "out");
  result.err = options.stderr_terminal ? (options.stdout_terminal ? "" : shown)
               : options.merge_streams ? ""
                                       : ReadText(capture / "err");
  return result;
}

#endif

std::vector<std::string> ListDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace d88test
