// Tests of the full "\\?\" form of Windows paths: a table of the paths a user or the run gives,
// against what the system's own clean-up makes of them. Pure string work: it runs on every host.
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace d88test {
namespace {

// The current folder of the other drives, as the system keeps one per drive.
std::wstring DriveFolder(wchar_t drive) {
  // Drive D alone has a deeper folder, so a row can tell whether this function was asked:
  // "D:GAME.d88" must become D:\Disks\Game\GAME.d88, while the absolute "D:\GAME.d88" must not
  // pick that folder up. Any other letter gets its root, a string of three characters such as F:\,
  // which stands for a drive never visited. The row "c:GAME.d88" expects C:\Work\GAME.d88 and not
  // C:\GAME.d88, so for the current drive the answer has to come from the `current` argument
  // instead.
  return drive == L'D' ? L"D:\\Disks\\Game" : std::wstring{drive, L':', L'\\'};
}

// A relative name of `total` characters in all once it stands in the folder "C:\Work" as
// "C:\Work\dddd...\MA000": the folder's own part is padded to reach that length.
std::wstring NameForLength(std::size_t total) {
  // These 8 characters are counted but not returned, since the caller's current folder supplies
  // them. They have to stay in step with `work` in the test below, or the totals no longer
  // describe the joined path.
  const std::wstring head = L"C:\\Work\\";
  const std::wstring tail = L"\\MA000";
  // For a total of 260, 260 - 8 - 6 leaves 246 letters, so the name has 252 characters and the
  // joined path 260. `total` must be at least 15: at 14 the name would begin with its separator
  // and count as a path from the root, and below that the unsigned subtraction wraps round to a
  // huge count. The parentheses matter too, as braces would ask for a list of characters instead
  // of a repeated one.
  return std::wstring(total - head.size() - tail.size(), L'd') + tail;
}

// Both current folders, the process's and the other drives', are handed in as a string and a
// function, so a row's answer does not depend on the machine or on the folder the test is started
// from.
TEST(LongPath, GivesTheFullFormTheSystemWouldMake) {
  struct Case {
    const char* what;
    // Written as a user or the run would give it, so either kind of slash may appear, and so may
    // dot parts, a lower-case drive or no drive at all.
    std::wstring path;
    std::wstring current;
    std::wstring full;
  };
  const std::wstring work = L"C:\\Work";
  // Several rows work in pairs that fix where a rule stops. The last part loses all its trailing
  // dots and spaces, but a folder in the middle loses just a single dot: "sub." becomes "sub" and
  // "sub.." stays. COM9 is a device, COM10 and COM0 are plain names. Dot-dot stops at the root,
  // and for a share the root is \\server\share. A path already in full form keeps even its "..".
  // The lengths 259 to 261 straddle MAX_PATH, which is 260 with the terminator counted; the folder
  // of 245 characters passes it once a separator and a 21-character name are added, 267 in all.
  const std::vector<Case> cases = {
      {"a name", L"OPMPRG", work, L"\\\\?\\C:\\Work\\OPMPRG"},
      {"a hidden new file", L".OPMPRG.d88cut-0a1b2c", work,
       L"\\\\?\\C:\\Work\\.OPMPRG.d88cut-0a1b2c"},
      {"a relative path", L"sub\\GAME.d88", work, L"\\\\?\\C:\\Work\\sub\\GAME.d88"},
      {"forward slashes", L"sub/deeper//GAME.d88", work, L"\\\\?\\C:\\Work\\sub\\deeper\\GAME.d88"},
      {"an absolute path", L"E:\\Disks\\GAME.d88", work, L"\\\\?\\E:\\Disks\\GAME.d88"},
      {"an absolute path with forward slashes", L"E:/Disks/GAME.d88", work,
       L"\\\\?\\E:\\Disks\\GAME.d88"},
      {"a lower-case drive", L"e:\\GAME.d88", work, L"\\\\?\\E:\\GAME.d88"},
      {"the first letter as a drive", L"A:\\GAME.d88", work, L"\\\\?\\A:\\GAME.d88"},
      {"the last letter as a drive", L"Z:\\GAME.d88", work, L"\\\\?\\Z:\\GAME.d88"},
      {"the first lower-case letter as a drive", L"a:\\GAME.d88", work, L"\\\\?\\A:\\GAME.d88"},
      {"the last lower-case letter as a drive", L"z:\\GAME.d88", work, L"\\\\?\\Z:\\GAME.d88"},
      {"any character but a separator before a colon is a drive, as the system has it",
       L"1:GAME.d88", work, L"\\\\?\\1:\\GAME.d88"},
      {"a sign before a colon is a drive too", L"{:\\GAME.d88", work, L"\\\\?\\{:\\GAME.d88"},
      {"a separator before a colon is the root", L"\\:GAME", work, L"\\\\?\\C:\\:GAME"},
      {"a one-letter name", L"A", work, L"\\\\?\\C:\\Work\\A"},
      {"an absolute path on the current drive", L"C:\\Disks\\GAME.d88", work,
       L"\\\\?\\C:\\Disks\\GAME.d88"},
      {"an absolute path on a drive whose current folder is deeper", L"D:\\GAME.d88", work,
       L"\\\\?\\D:\\GAME.d88"},
      {"the root of a drive", L"E:\\", work, L"\\\\?\\E:\\"},
      {"the root of a drive whose current folder is deeper", L"D:\\", work, L"\\\\?\\D:\\"},
      {"from the root of the current drive", L"\\Disks\\GAME.d88", work,
       L"\\\\?\\C:\\Disks\\GAME.d88"},
      {"drive-relative, the current drive", L"c:GAME.d88", work, L"\\\\?\\C:\\Work\\GAME.d88"},
      {"drive-relative, another drive", L"D:GAME.d88", work, L"\\\\?\\D:\\Disks\\Game\\GAME.d88"},
      {"drive-relative, a drive never visited", L"F:GAME.d88", work, L"\\\\?\\F:\\GAME.d88"},
      {"drive-relative from a share", L"D:GAME.d88", L"\\\\server\\share\\dir",
       L"\\\\?\\D:\\Disks\\Game\\GAME.d88"},
      {"a UNC path", L"\\\\server\\share\\Disks\\GAME.d88", work,
       L"\\\\?\\UNC\\server\\share\\Disks\\GAME.d88"},
      {"a UNC path with forward slashes", L"//server/share/GAME.d88", work,
       L"\\\\?\\UNC\\server\\share\\GAME.d88"},
      {"a share's root", L"\\\\server\\share", work, L"\\\\?\\UNC\\server\\share"},
      {"a server name longer than all the rest", L"\\\\longservername\\s", work,
       L"\\\\?\\UNC\\longservername\\s"},
      {"a share name longer than all the rest", L"\\\\s\\longsharename", work,
       L"\\\\?\\UNC\\s\\longsharename"},
      {"a server without a share", L"\\\\server", work, L"\\\\?\\UNC\\server\\"},
      {"a server and a separator", L"\\\\server\\", work, L"\\\\?\\UNC\\server\\"},
      {"two separators alone", L"//", work, L"\\\\?\\UNC\\\\"},
      {"a name in a shared current folder", L"OPMPRG", L"\\\\server\\share\\dir",
       L"\\\\?\\UNC\\server\\share\\dir\\OPMPRG"},
      {"from the root of a shared current folder", L"\\OPMPRG", L"\\\\server\\share\\dir",
       L"\\\\?\\UNC\\server\\share\\OPMPRG"},
      {"up past a share's root", L"..\\..\\..\\OPMPRG", L"\\\\server\\share\\dir",
       L"\\\\?\\UNC\\server\\share\\OPMPRG"},
      {"a current folder in full form", L"OPMPRG", L"\\\\?\\C:\\Work", L"\\\\?\\C:\\Work\\OPMPRG"},
      {"a shared current folder in full form", L"OPMPRG", L"\\\\?\\UNC\\server\\share\\dir",
       L"\\\\?\\UNC\\server\\share\\dir\\OPMPRG"},
      {"dot parts", L".\\sub\\.\\GAME.d88", work, L"\\\\?\\C:\\Work\\sub\\GAME.d88"},
      {"dot-dot parts", L"..\\Other\\sub\\..\\GAME.d88", work, L"\\\\?\\C:\\Other\\GAME.d88"},
      {"dot-dot past the root", L"C:\\..\\..\\GAME.d88", work, L"\\\\?\\C:\\GAME.d88"},
      {"the current folder itself", L".", work, L"\\\\?\\C:\\Work"},
      {"the folder above", L"..", work, L"\\\\?\\C:\\"},
      {"trailing dots and spaces of the last part", L"GAME.d88. . ", work,
       L"\\\\?\\C:\\Work\\GAME.d88"},
      {"one trailing space", L"GAME.d88 ", work, L"\\\\?\\C:\\Work\\GAME.d88"},
      {"three trailing dots", L"GAME.d88...", work, L"\\\\?\\C:\\Work\\GAME.d88"},
      {"a last part of only dots and spaces", L"sub\\. .", work, L"\\\\?\\C:\\Work\\sub"},
      {"a part that ends in one dot", L"sub.\\GAME.d88", work, L"\\\\?\\C:\\Work\\sub\\GAME.d88"},
      {"a part that ends in two dots keeps them", L"sub..\\GAME.d88", work,
       L"\\\\?\\C:\\Work\\sub..\\GAME.d88"},
      {"a one-letter folder, then a dot part", L"a\\.\\GAME.d88", work,
       L"\\\\?\\C:\\Work\\a\\GAME.d88"},
      {"from the root, a one-letter folder that ends in a dot", L"\\a.\\GAME.d88", work,
       L"\\\\?\\C:\\a\\GAME.d88"},
      {"three dots are a name", L"...\\GAME.d88", work, L"\\\\?\\C:\\Work\\...\\GAME.d88"},
      {"already in full form", L"\\\\?\\C:\\Work\\..\\GAME.d88", work,
       L"\\\\?\\C:\\Work\\..\\GAME.d88"},
      {"already in full form, a share", L"\\\\?\\UNC\\server\\share\\GAME.d88", work,
       L"\\\\?\\UNC\\server\\share\\GAME.d88"},
      {"a named pipe", L"\\\\.\\pipe\\d88cut-input", work, L"\\\\.\\pipe\\d88cut-input"},
      {"the NT namespace", L"\\??\\C:\\GAME.d88", work, L"\\??\\C:\\GAME.d88"},
      {"the null device", L"NUL", work, L"NUL"},
      {"a device with an extension", L"com1.txt", work, L"com1.txt"},
      {"a device in a folder", L"C:\\Work\\CON", work, L"C:\\Work\\CON"},
      {"a device on a drive", L"D:NUL", work, L"D:NUL"},
      {"a device with spaces before its extension", L"NUL .txt", work, L"NUL .txt"},
      {"a name like a device", L"COM10", work, L"\\\\?\\C:\\Work\\COM10"},
      {"the auxiliary device, in lower case", L"aux", work, L"aux"},
      {"a printer", L"PRN.txt", work, L"PRN.txt"},
      {"a printer port", L"LPT1", work, L"LPT1"},
      {"the last serial port", L"COM9", work, L"COM9"},
      {"the console's input", L"CONIN$", work, L"CONIN$"},
      {"the console's output", L"conout$", work, L"conout$"},
      {"no port 0", L"COM0", work, L"\\\\?\\C:\\Work\\COM0"},
      {"no port A", L"COMA", work, L"\\\\?\\C:\\Work\\COMA"},
      {"the root of the device namespace alone", L"\\\\.\\", work, L"\\\\.\\"},
      {"a name that starts like a device", L"NULL.d88", work, L"\\\\?\\C:\\Work\\NULL.d88"},
      {"the empty path", L"", work, L""},
      {"259 characters", NameForLength(259), work, L"\\\\?\\" + work + L"\\" + NameForLength(259)},
      {"260 characters", NameForLength(260), work, L"\\\\?\\" + work + L"\\" + NameForLength(260)},
      {"261 characters", NameForLength(261), work, L"\\\\?\\" + work + L"\\" + NameForLength(261)},
      {"1,000 characters", NameForLength(1000), work,
       L"\\\\?\\" + work + L"\\" + NameForLength(1000)},
      {"a hidden new file in a folder of 245 characters", L".OPMPRG.d88cut-0a1b2c",
       L"C:\\" + std::wstring(242, L'f'),
       L"\\\\?\\C:\\" + std::wstring(242, L'f') + L"\\.OPMPRG.d88cut-0a1b2c"},
  };
  for (const Case& c : cases) {
    // All rows share one test body and one expectation, so without this a failure would not say
    // which row it came from.
    SCOPED_TRACE(c.what);
    const std::wstring full = platform::LongPath(c.path, c.current, DriveFolder);
    // A mismatch does not end the loop, so one run reports all the rows that are wrong. The
    // message goes to a narrow stream, hence the copies made character by character; that is
    // readable because the table's texts are plain ASCII.
    EXPECT_TRUE(full == c.full) << std::string(full.begin(), full.end()) << " is not "
                                << std::string(c.full.begin(), c.full.end());
  }
  // What the lengths stand for: the name in its folder is exactly that long.
  EXPECT_EQ(std::wstring(L"C:\\Work\\" + NameForLength(260)).size(), 260U);
}

}  // namespace
}  // namespace d88test
