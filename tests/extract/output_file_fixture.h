// What the tests of the output writer share, on every platform (output_file_test.cpp) and on one
// (output_file_posix_test.cpp, output_file_linux_test.cpp, output_file_windows_test.cpp): the
// bytes written, the write itself, and the names an output may meet.
#ifndef D88CUT_TESTS_EXTRACT_OUTPUT_FILE_FIXTURE_H_
#define D88CUT_TESTS_EXTRACT_OUTPUT_FILE_FIXTURE_H_

#include <filesystem>
#include <functional>
#include <vector>

#include "d88_writer.h"
#include "extract/output_file.h"

namespace d88test {

extern const Bytes kOld;  // what the name held before
extern const Bytes kNew;  // what the write puts there
// What the file that must be kept holds: neither of the sizes above, since a file of its size and
// bytes is taken for it.
extern const Bytes kKept;

// Writes `bytes` under `path`, with what became of them and what stayed under a hidden name.
extract::WrittenFile WriteAndSee(const std::filesystem::path& path, const Bytes& bytes = kNew,
                                 const platform::FileIdentity* keep = nullptr);
extract::WriteResult Write(const std::filesystem::path& path, const Bytes& bytes = kNew,
                           const platform::FileIdentity* keep = nullptr);

// What a name in the folder is before the write, and what the write must make of it.
struct Planted {
  const char* what;
  // Makes "OUT" (and whatever it leads to) in the folder; false where the system cannot.
  std::function<bool(const std::filesystem::path& dir)> plant;
  extract::WriteResult result;
};

// A name that leads to the file that must be kept.
struct Alias {
  const char* what;
  std::function<bool(const std::filesystem::path& dir)> plant;  // makes OUT lead to dir/keep
};

// The kinds of name that only this platform has (symbolic links, FIFOs, sockets on POSIX
// systems; none on Windows, where links need a privilege): output_file_fixture_posix.cpp,
// _windows.cpp.
std::vector<Planted> PlatformPlantings();
std::vector<Alias> PlatformAliases();

// After a write that did not happen, the name is exactly as planted: the same kind of entry,
// leading to the same bytes.
void ExpectUntouched(const std::filesystem::path& out, const std::filesystem::file_status& before,
                     const Bytes& bytes);

bool PlantFile(const std::filesystem::path& path, const Bytes& bytes = kOld);

}  // namespace d88test

#endif  // D88CUT_TESTS_EXTRACT_OUTPUT_FILE_FIXTURE_H_
