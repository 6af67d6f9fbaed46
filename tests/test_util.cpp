#include "test_util.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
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

#if defined(_WIN32)
// cmd.exe: no word here holds a double quote.
std::string Quote(const std::string& word) {
  return "\"" + word + "\"";
}
#else
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char ch : word) {
    quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  }
  return quoted + "'";
}
#endif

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
  return fs::absolute(fs::path(D88CUT_EXE)).make_preferred().string();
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

RunResult RunTool(const std::vector<std::string>& args, const fs::path& cwd,
                  const std::string& shell_prefix) {
  TempDir capture;
#if defined(_WIN32)
  (void)shell_prefix;
  std::string command = "cd /d " + Quote(cwd.string()) + " && " + Quote(ToolPath());
#else
  std::string command =
      "cd " + Quote(cwd.string()) + " && " + shell_prefix + " " + Quote(ToolPath());
#endif
  for (const std::string& arg : args) {
    command += " " + Quote(arg);
  }
  command += " >" + Quote((capture / "out").string()) + " 2>" + Quote((capture / "err").string());
  const int raw = std::system(command.c_str());
  RunResult result;
#if defined(_WIN32)
  result.status = raw;
#else
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  result.out = ReadText(capture / "out");
  result.err = ReadText(capture / "err");
  return result;
}

std::vector<std::string> ListDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace d88test
