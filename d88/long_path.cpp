// Windows paths in full "\\?\" form, built from strings alone.
#include "d88/long_path.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace d88 {

namespace {

constexpr wchar_t kSeparator = L'\\';
const std::wstring kLongPrefix = L"\\\\?\\";
const std::wstring kLongUncPrefix = L"\\\\?\\UNC\\";

bool IsSeparator(wchar_t ch) {
  return ch == L'\\' || ch == L'/';
}

bool IsLetter(wchar_t ch) {
  return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z');
}

wchar_t Upper(wchar_t ch) {
  return ch >= L'a' && ch <= L'z' ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
}

// "X:" at the start.
bool HasDrive(const std::wstring& path) {
  return path.size() >= 2 && IsLetter(path[0]) && path[1] == L':';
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

// A full path taken apart: its root ("C:" or "\\server\share", as the long form writes it after
// its prefix) and the parts under it.
struct Parts {
  std::wstring root;
  bool unc = false;
  std::vector<std::wstring> names;
};

// Adds the parts of `text` from `at` on to `parts`, "." and ".." resolved; never above the root.
void AddNames(const std::wstring& text, std::size_t at, Parts& parts) {
  while (at <= text.size()) {
    std::size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) {
      ++end;
    }
    std::wstring name = text.substr(at, end - at);
    if (name == L"..") {
      if (!parts.names.empty()) {
        parts.names.pop_back();
      }
    } else if (!name.empty() && name != L".") {
      // "name." is "name"; "name.." keeps its dots.
      if (name.back() == L'.' && (name.size() < 2 || name[name.size() - 2] != L'.')) {
        name.pop_back();
      }
      parts.names.push_back(std::move(name));
    }
    at = end + 1;
  }
}

// `path`, which starts at a root ("C:\", "\\server\share", or one of those after "\\?\").
// Taken apart in place: the writer does this for every file, under a memory that may run out.
Parts Absolute(const std::wstring& path) {
  Parts parts;
  parts.names.reserve(16);
  std::size_t at = 0;
  if (path.compare(0, kLongUncPrefix.size(), kLongUncPrefix) == 0) {
    at = kLongUncPrefix.size();
  } else if (path.compare(0, kLongPrefix.size(), kLongPrefix) == 0) {
    at = kLongPrefix.size();
  }
  if (HasDrive(path.substr(at, 2))) {
    parts.root = std::wstring{Upper(path[at]), L':'};
    AddNames(path, at + 2, parts);
    return parts;
  }
  // "\\server\share": the two names after the separators are the root, as ".." cannot leave
  // them.
  parts.unc = true;
  while (at < path.size() && IsSeparator(path[at])) {
    ++at;
  }
  for (int name = 0; name < 2 && at <= path.size(); ++name) {
    std::size_t stop = at;
    while (stop < path.size() && !IsSeparator(path[stop])) {
      ++stop;
    }
    if (name == 1) {
      parts.root += kSeparator;
    }
    parts.root.append(path, at, stop - at);
    at = stop + 1;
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
  const bool unc = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
  const bool drive_root = HasDrive(path) && path.size() >= 3 && IsSeparator(path[2]);
  if (unc || drive_root) {
    parts = Absolute(path);  // \\server\share\... or C:\...
  } else if (HasDrive(path)) {
    // "D:name": under the current folder of that drive, which is the current folder itself when
    // it is on that drive.
    Parts here = Absolute(current);
    const bool same_drive = !here.unc && here.root[0] == Upper(path[0]);
    parts = same_drive ? here : Absolute(drive_folder(Upper(path[0])));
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
    std::wstring& last = parts.names.back();
    while (!last.empty() && (last.back() == L'.' || last.back() == L' ')) {
      last.pop_back();
    }
    if (last.empty()) {
      parts.names.pop_back();
    }
  }
  // One allocation for the whole path, not one each time it grows: every file written builds one.
  std::size_t length = kLongUncPrefix.size() + parts.root.size() + 1;
  for (const std::wstring& name : parts.names) {
    length += name.size() + 1;
  }
  std::wstring full;
  full.reserve(length);
  full += parts.unc ? kLongUncPrefix : kLongPrefix;
  full += parts.root;
  if (parts.names.empty() && !parts.unc) {
    full += kSeparator;  // "\\?\C:\": the root itself
  }
  for (const std::wstring& name : parts.names) {
    full += kSeparator;
    full += name;
  }
  return full;
}

}  // namespace d88
