// Windows paths in full "\\?\" form, built from strings alone.
#include "platform/long_path.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr wchar_t kSeparator = L'\\';
constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

bool IsSeparator(wchar_t ch) {
  return ch == L'\\' || ch == L'/';
}

wchar_t Upper(wchar_t ch) {
  return ch >= L'a' && ch <= L'z' ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
}

// "X:" at the start. The system takes any character but a separator before the colon for a
// drive, a letter or not ("1:name" is drive 1's, which does not exist), so this does too: the name
// is never taken for a file "1" with a stream "name" in the current folder.
bool HasDrive(std::wstring_view path) {
  return path.size() >= 2 && !IsSeparator(path[0]) && path[1] == L':';
}

// "\\?\", "\\.\" and "\??\" (either slash for the first two): the system's own namespaces,
// which take a path as it is written.
bool IsDevicePath(const std::wstring& path) {
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
      (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3])) {
    return true;
  }
  return path.compare(0, 4, L"\\??\\") == 0;
}

// The names that stand for a device in any folder, with or without an extension: "NUL",
// "com1.txt", "CON:".
bool IsDeviceName(const std::wstring& path) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1]) && !(start == 2 && HasDrive(path))) {
    --start;
  }
  std::wstring stem;
  for (std::size_t i = start; i < path.size() && path[i] != L'.' && path[i] != L':'; ++i) {
    stem += Upper(path[i]);
  }
  while (!stem.empty() && stem.back() == L' ') {
    stem.pop_back();
  }
  if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
      stem == L"CONOUT$") {
    return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

// A full path taken apart: its root (the drive letter, or "server\share" for a UNC path) and the
// parts under it, as views of the strings it was taken from, so that taking a path apart makes no
// copy of any part: the writer does it for every file, under a memory that may run out.
struct Parts {
  wchar_t drive = L'\0';
  std::wstring_view server;
  std::wstring_view share;
  std::vector<std::wstring_view> names;
};

// Adds the parts of `text` from `at` on to `parts`, "." and ".." resolved; never above the root.
void AddNames(std::wstring_view text, std::size_t at, Parts& parts) {
  while (at <= text.size()) {
    std::size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) {
      ++end;
    }
    std::wstring_view name = text.substr(at, end - at);
    if (name == L"..") {
      if (!parts.names.empty()) {
        parts.names.pop_back();
      }
    } else if (!name.empty() && name != L".") {
      // "name." is "name"; "name.." keeps its dots. A name here that ends in a dot has two
      // characters at least, as "." and ".." are gone.
      if (name.back() == L'.' && name[name.size() - 2] != L'.') {
        name.remove_suffix(1);
      }
      parts.names.push_back(name);
    }
    at = end + 1;
  }
}

// `path`, which starts at a root ("C:\", "\\server\share", or one of those after "\\?\").
Parts Absolute(std::wstring_view path) {
  Parts parts;
  parts.names.reserve(16);
  std::size_t at = 0;
  if (path.substr(0, kLongUncPrefix.size()) == kLongUncPrefix) {
    at = kLongUncPrefix.size();
  } else if (path.substr(0, kLongPrefix.size()) == kLongPrefix) {
    at = kLongPrefix.size();
  }
  if (HasDrive(path.substr(at, 2))) {
    parts.drive = Upper(path[at]);
    AddNames(path, at + 2, parts);
    return parts;
  }
  // "\\server\share": the two names after the separators are the root, as ".." cannot leave
  // them.
  while (at < path.size() && IsSeparator(path[at])) {
    ++at;
  }
  for (std::wstring_view* name : {&parts.server, &parts.share}) {
    const std::size_t from = at;
    while (at < path.size() && !IsSeparator(path[at])) {
      ++at;
    }
    *name = path.substr(from, at - from);
    // Past the separator, if there is one: "\\server" alone has no share after it.
    if (at < path.size()) {
      ++at;
    }
  }
  AddNames(path, at, parts);
  return parts;
}

}  // namespace

std::wstring LongPath(const std::wstring& path, const std::wstring& current,
                      const std::function<std::wstring(wchar_t drive)>& drive_folder) {
  if (path.empty() || IsDevicePath(path) || IsDeviceName(path)) {
    return path;
  }
  Parts parts;
  std::wstring other_drive;  // holds what the parts of "D:name" are views of
  const bool unc = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
  const bool drive_root = HasDrive(path) && path.size() >= 3 && IsSeparator(path[2]);
  if (unc || drive_root) {
    parts = Absolute(path);  // \\server\share\... or C:\...
  } else if (HasDrive(path)) {
    // "D:name": under the current folder of that drive, which is the current folder itself when
    // it is on that drive.
    parts = Absolute(current);
    if (parts.drive != Upper(path[0])) {
      other_drive = drive_folder(Upper(path[0]));
      parts = Absolute(other_drive);
    }
    AddNames(path, 2, parts);
  } else if (IsSeparator(path[0])) {
    parts = Absolute(current);  // "\name": from the root of the current folder's drive or share
    parts.names.clear();
    AddNames(path, 0, parts);
  } else {
    parts = Absolute(current);
    AddNames(path, 0, parts);
  }
  // The last part loses its trailing dots and spaces, unless the path ends in a separator.
  if (!IsSeparator(path.back()) && !parts.names.empty()) {
    std::wstring_view& last = parts.names.back();
    while (!last.empty() && (last.back() == L'.' || last.back() == L' ')) {
      last.remove_suffix(1);
    }
    if (last.empty()) {
      parts.names.pop_back();
    }
  }
  // One allocation for the whole path, not one each time it grows: every file written builds one.
  std::size_t length = kLongUncPrefix.size() + parts.server.size() + parts.share.size() + 3;
  for (const std::wstring_view name : parts.names) {
    length += name.size() + 1;
  }
  std::wstring full;
  full.reserve(length);
  if (parts.drive != L'\0') {
    full += kLongPrefix;
    full += parts.drive;
    full += L':';
    if (parts.names.empty()) {
      full += kSeparator;  // "\\?\C:\": the root itself
    }
  } else {
    full += kLongUncPrefix;
    full += parts.server;
    full += kSeparator;
    full += parts.share;
  }
  for (const std::wstring_view name : parts.names) {
    full += kSeparator;
    full += name;
  }
  return full;
}

}  // namespace platform
