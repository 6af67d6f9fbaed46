// The full form of a Windows path that the system's file calls take at any length: "\\?\C:\..."
// or "\\?\UNC\server\share\...". Pure string work, so that it builds and is tested on every host;
// only the Windows reader and writer use it (through platform::SystemPath, wide_text.h).
//
// A path in that form reaches the file system as it is written, past MAX_PATH (260 characters)
// whether or not the system allows long paths, but without the system's own clean-up: so this
// does that clean-up itself, as GetFullPathNameW would. The path becomes absolute (against the
// current folder, or another drive's for "D:name"), "/" becomes "\", "." and ".." parts go, runs
// of separators become one, a part ending in one "." loses it, and the last part loses its
// trailing dots and spaces.
#ifndef D88CUT_PLATFORM_LONG_PATH_H_
#define D88CUT_PLATFORM_LONG_PATH_H_

#include <functional>
#include <string>

namespace platform {

// `path` in full form. `current` is the process's current folder, as the system gives it
// ("C:\dir", "\\server\share\dir", or either already with "\\?\"); `drive_folder(letter)` the
// current folder of another drive, for a path such as "D:name". A path already in that form
// ("\\?\..."), a device path ("\\.\pipe\NAME"), a name the system reads as a device ("NUL",
// "COM1", "con.txt"), and the empty path are given back as they are.
std::wstring LongPath(const std::wstring& path, const std::wstring& current,
                      const std::function<std::wstring(wchar_t drive)>& drive_folder);

}  // namespace platform

#endif  // D88CUT_PLATFORM_LONG_PATH_H_
