// The tests' helpers that every platform shares: temporary folders, byte comparison with hex
// dumps, file listing; running the tool is in test_util_posix.cpp and test_util_windows.cpp.
#include "test_util.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "tool_command.h"

namespace d88test {

namespace fs = std::filesystem;

// Gives the tests scratch folders that clean up after themselves, a byte comparison that shows
// where two sides part, and sorted listings to check what a run left. A folder's name joins a
// clock reading to a counter shared by the whole process, so two folders made within one clock
// tick still differ.
TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = fs::temp_directory_path() /
          ("d88cut-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor;
  // the error is dropped.
  std::error_code error;
  fs::remove_all(path_, error);
}

namespace {

std::string HexAround(const Bytes& bytes, std::size_t at) {
  std::ostringstream out;
  // Offsets are unsigned, so `at - 8` would wrap near the start. Offset 20 in a long buffer shows
  // bytes 12 to 27, with byte 20 in brackets.
  const std::size_t begin = at < 8 ? 0 : at - 8;
  const std::size_t end = std::min(bytes.size(), at + 8);
  char cell[4];
  for (std::size_t i = begin; i < end; ++i) {
    std::snprintf(cell, sizeof cell, "%02X", bytes[i]);
    out << (i == at ? "[" : " ") << cell << (i == at ? "]" : "");
  }
  return out.str();
}

}  // namespace

::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual) {
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t at = 0;
  while (at < common && expected[at] == actual[at]) {
    ++at;
  }
  // When one side is a prefix of the other, the loop stops at the shorter length: 5 bytes against
  // 3 equal ones differ at offset 3, and the shorter side's dump has no bracket.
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

std::string ReadText(const fs::path& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string ToolPath() {
  return fs::absolute(fs::path(kToolFile)).make_preferred().string();
}

std::vector<std::string> ListDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives entries in no set order, so tests could not compare the list
  // without this.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> LeftBehind(const fs::path& dir) {
  std::vector<std::string> left;
  for (const std::string& name : ListDir(dir)) {
    if (name.find(".d88cut-") != std::string::npos) {
      left.push_back(name);
    }
  }
  return left;
}

}  // namespace d88test
