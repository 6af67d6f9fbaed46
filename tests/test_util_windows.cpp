// Running the built tool on Windows (CreateProcessW, a named pipe for input), and the system's
// line ends and code page.
#include <io.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/wide_text.h"
#include "test_util.h"

namespace d88test {

namespace fs = std::filesystem;

std::string Lines(const std::string& text) {
  std::string out;
  for (char ch : text) {
    out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  }
  return out;
}

bool AnsiCodePageIsJapanese() {
  return GetACP() == 932;
}

int AnsiCodePage() {
  return static_cast<int>(GetACP());
}

namespace {

// The handles the tool is started with, and the server end of the named pipe it reads.
struct Handles {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE err = INVALID_HANDLE_VALUE;  // the same as `out` when merged
};

bool Supported(const RunOptions& options) {
  const bool input = options.input == Input::kNull || options.input == Input::kFifo;
  const auto output = [](Output choice) {
    return choice == Output::kFile || choice == Output::kClosed || choice == Output::kGone;
  };
  return options.environment.empty() && input && output(options.out) &&
         (output(options.err) || options.err == Output::kMerged) && options.file_size_limit < 0;
}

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

// The tool opens the pipe by its name; the server end is fed once it has.
bool PrepareInput(const RunOptions& options, Handles& handles) {
  if (options.input == Input::kFifo) {
    handles.pipe = CreateNamedPipeW(options.input_fifo.wstring().c_str(),
                                    PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                    PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    if (handles.pipe == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "CreateNamedPipeW: " << GetLastError();
      return false;
    }
  }
  handles.in = OpenForChild("NUL", false);
  return true;
}

// A file, no handle at all, or the write end of a pipe whose read end is already closed.
HANDLE OutputFor(Output choice, const fs::path& file) {
  if (choice == Output::kClosed) {
    return INVALID_HANDLE_VALUE;
  }
  if (choice == Output::kGone) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = INVALID_HANDLE_VALUE;
    HANDLE write = INVALID_HANDLE_VALUE;
    if (CreatePipe(&read, &write, &inherit, 0) == 0) {
      ADD_FAILURE() << "CreatePipe: " << GetLastError();
      return INVALID_HANDLE_VALUE;
    }
    CloseHandle(read);
    return write;
  }
  return OpenForChild(file, true);
}

void PrepareOutputs(const RunOptions& options, const TempDir& capture, Handles& handles) {
  handles.out = OutputFor(options.out, capture / "out");
  handles.err =
      options.err == Output::kMerged ? handles.out : OutputFor(options.err, capture / "err");
}

// Starts the tool; false when it does not start.
bool Start(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
           const Handles& handles, PROCESS_INFORMATION& process) {
  const std::wstring tool = fs::absolute(fs::path(program)).make_preferred().wstring();
  // No word here holds a double quote.
  std::wstring command = L"\"" + tool + L"\"";
  for (const std::string& arg : args) {
    command += L" \"" + platform::WideName(arg) + L"\"";
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles.in;
  startup.hStdOutput = handles.out;
  startup.hStdError = handles.err;
  return CreateProcessW(tool.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        cwd.wstring().c_str(), &startup, &process) != 0;
}

// Feeds the pipe, waits for the tool and closes every handle; the exit status, -1 when the tool
// did not start.
int Collect(const RunOptions& options, bool started, const PROCESS_INFORMATION& process,
            Handles& handles) {
  int status = -1;
  if (started) {
    if (handles.pipe != INVALID_HANDLE_VALUE) {
      FeedPipe(handles.pipe, options.input_bytes, process.hProcess);  // closes the pipe
      handles.pipe = INVALID_HANDLE_VALUE;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (handles.err == handles.out) {
    handles.err = INVALID_HANDLE_VALUE;
  }
  for (const HANDLE handle : {handles.pipe, handles.in, handles.out, handles.err}) {
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
    }
  }
  return status;
}

}  // namespace

RunResult RunTool(const std::vector<std::string>& args, const fs::path& cwd,
                  const RunOptions& options) {
  EXPECT_TRUE(Supported(options)) << "not on Windows";
  Handles handles;
  if (!PrepareInput(options, handles)) {
    return {};
  }
  TempDir capture;
  PrepareOutputs(options, capture, handles);
  PROCESS_INFORMATION process{};
  const bool started =
      Start(options.program.empty() ? ToolPath() : options.program, args, cwd, handles, process);
  RunResult result;
  result.status = Collect(options, started, process, handles);
  if (options.out == Output::kFile) {
    result.out = ReadText(capture / "out");
  }
  if (options.err == Output::kFile) {
    result.err = ReadText(capture / "err");
  }
  return result;
}

StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const fs::path& dir, bool own_console) {
  std::wstring command = L"\"" + fs::absolute(program).wstring() + L"\"";
  for (const std::string& arg : args) {
    command += L" \"" + fs::path(arg).wstring() + L"\"";
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                     own_console ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW, nullptr,
                     dir.wstring().c_str(), &startup, &process) == 0) {
    ADD_FAILURE() << "cannot start " << program;
    return 0;
  }
  CloseHandle(process.hThread);
  return reinterpret_cast<StartedProgram>(process.hProcess);
}

int FinishProgram(StartedProgram started) {
  if (started == 0) {
    return -1;
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle kept as an integer, given back
  auto* const process = reinterpret_cast<HANDLE>(started);
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}

bool MakesFilesWithoutNames(const fs::path& dir) {
  static_cast<void>(dir);
  return false;
}

namespace {

// Whether a handle still holds `path` open: an open that shares nothing fails while one does.
bool HeldOpen(const fs::path& path) {
  const HANDLE handle = CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }
  CloseHandle(handle);
  return false;
}

}  // namespace

HeldFiles::HeldFiles(std::vector<fs::path> files) : files_(std::move(files)) {}

bool HeldFiles::HoldsOnly(const fs::path& path) const {
  return std::all_of(files_.begin(), files_.end(),
                     [&path](const fs::path& file) { return HeldOpen(file) == (file == path); });
}

bool HeldFiles::HoldsNone() const {
  return std::none_of(files_.begin(), files_.end(), HeldOpen);
}

bool HasFifos() {
  return false;
}

StartedProgram FillFifo(const fs::path& path, std::int64_t /*size*/) {
  ADD_FAILURE() << "no FIFO on Windows: " << path;
  return 0;
}

bool MakesSymbolicLinks() {
  return false;
}

bool GathersStartFacts() {
  return true;
}

int MergeStandardError() {
  std::fflush(stderr);
  const int saved = _dup(2);
  _dup2(1, 2);
  return saved;
}

void RestoreStandardError(int saved) {
  std::fflush(stderr);
  _dup2(saved, 2);
  _close(saved);
}

bool BackslashSeparatesFolders() {
  return true;
}

bool HasPermissionBits() {
  return false;
}

bool ExchangesNames() {
  return false;
}

// Windows files have no permission bits for a mask to take.
FileModeMask::FileModeMask(unsigned mask) {
  static_cast<void>(mask);
}

FileModeMask::~FileModeMask() {
  // Nothing to put back: the mask was never set.
}

bool SlashQuestionIsAnOption() {
  return true;
}

bool FileNamesAreUtf16() {
  return true;
}

bool FileNamesIgnoreCase() {
  return true;
}

bool HasFullDevice() {
  return false;
}

bool TakesPipedInput() {
  return false;
}

std::vector<StreamInput> StreamInputs() {
  return {{"a named pipe",
           [](const fs::path& dir, RunOptions& options) {
             options.input = Input::kFifo;
             options.input_fifo = "\\\\.\\pipe\\d88cut-test-" + dir.filename().string();
             return options.input_fifo.string();
           },
           true}};
}

bool MakeSparseFile(const fs::path& path) {
  // NTFS writes out the zeros of a gap unless the file is marked sparse first.
  const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "CreateFileW: " << GetLastError();
    return false;
  }
  DWORD unused = 0;
  const bool sparse =
      DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr) != 0;
  CloseHandle(file);
  return sparse;
}

std::optional<std::uint64_t> RoomTaken(const fs::path& /*path*/) {
  return std::nullopt;
}

}  // namespace d88test
