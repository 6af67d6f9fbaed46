// The full form of a Windows path is made with as many allocations however many parts the path
// has: the writer makes one for every file, under a memory that may run out. Counted with the
// Nth allocation failing, for each N until one call meets none.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "platform/long_path.h"

namespace d88test {
namespace {

std::wstring DriveFolder(wchar_t drive) {
  return drive == L'D' ? L"D:\\Disks\\Game" : std::wstring{drive, L':', L'\\'};
}

// How many allocations LongPath makes for `path`: the N from which none fails, less one.
long AllocationsOf(const std::wstring& path, const std::wstring& current) {
  constexpr long kMost = 100;
  for (long n = 1; n < kMost; ++n) {
    const AllocationFault fault(n);
    try {
      const std::wstring full = platform::LongPath(path, current, DriveFolder);
      static_cast<void>(full);
    } catch (const std::bad_alloc&) {
      // What it met is counted below.
    }
    if (!AllocationFailed()) {
      return n - 1;
    }
  }
  return kMost;
}

// `head` then a dozen folders, then "GAME.d88".
std::wstring Deep(const std::wstring& head) {
  std::wstring path = head;
  for (int i = 0; i < 12; ++i) {
    path += L"folder" + std::to_wstring(i) + L"\\";
  }
  return path + L"GAME.d88";
}

TEST(LongPathMemory, AsManyAllocationsForADozenPartsAsForOne) {
  struct Case {
    const char* what;
    std::wstring head;
    std::wstring current;
  };
  const std::vector<Case> cases = {
      {"a relative path", L"", L"C:\\Work"},
      {"an absolute path", L"E:\\", L"C:\\Work"},
      {"under another drive's current folder", L"D:", L"C:\\Work"},
      {"a UNC path", L"\\\\server\\share\\", L"C:\\Work"},
      {"in a shared current folder", L"", L"\\\\server\\share\\dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long one = AllocationsOf(c.head + L"GAME.d88", c.current);
    // The full form is longer than a string holds without an allocation.
    EXPECT_GE(one, 1);
    EXPECT_EQ(AllocationsOf(Deep(c.head), c.current), one);
  }
}

}  // namespace
}  // namespace d88test
