// Fuzzes the whole run: the input is the D88 file, and ExtractionRun cuts it in a folder of its
// own. The run must end with status 0 or 2 and may write only the known files, none longer than
// its table says.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "extract/catalogue.h"
#include "extract/extract.h"
#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;

fs::path WorkDir() {
  static const fs::path dir =
      fs::temp_directory_path() / ("d88cut-run-fuzz-" + std::to_string(getpid()));
  return dir;
}

std::map<std::string, std::uintmax_t> KnownFiles() {
  std::map<std::string, std::uintmax_t> files;
  for (const extract::DiskKind& disk : extract::kDiskKinds) {
    extract::ForEachFile(disk, [&files](const char* name, const extract::Extent& extent) {
      files[name] = static_cast<std::uintmax_t>(extent.length);
    });
  }
  return files;
}

// The folder and the input file go when the fuzzer exits.
void RemoveWork() {
  std::error_code error;
  fs::remove_all(WorkDir(), error);
  fs::remove(WorkDir().string() + ".d88", error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fs::create_directories(WorkDir());
  std::atexit(RemoveWork);
  // The run's console output is not what is checked here.
  FUZZ_CHECK(std::freopen("/dev/null", "w", stdout) != nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::map<std::string, std::uintmax_t> known = KnownFiles();
  const std::string input = WorkDir().string() + ".d88";
  FILE* file = std::fopen(input.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
  FUZZ_CHECK(std::fclose(file) == 0);

  // The run cuts into the current folder; libFuzzer's own paths may be relative to the one it
  // was started in.
  const fs::path started_in = fs::current_path();
  fs::current_path(WorkDir());
  const char* const argv[] = {"d88cut", input.c_str(), nullptr};
  extract::Console console;
  const int status = extract::ExtractionRun(console, 2, argv);
  fs::current_path(started_in);
  FUZZ_CHECK(status == extract::kExitOk || status == extract::kExitIncomplete);

  for (const fs::directory_entry& entry : fs::directory_iterator(WorkDir())) {
    const auto found = known.find(entry.path().filename().string());
    FUZZ_CHECK(found != known.end());
    FUZZ_CHECK(entry.is_regular_file());
    FUZZ_CHECK(entry.file_size() <= found->second);
    fs::remove(entry.path());
  }
  return 0;
}
