// Console messages, every one of them. The Japanese ones are Shift_JIS bytes, written as escapes
// so that the source stays ASCII; a literal is split where the next character would join an
// escape. In each, "%s" stands for a name and comes before any "%d" (see console.h).
#ifndef D88CUT_EXTRACT_MESSAGES_H_
#define D88CUT_EXTRACT_MESSAGES_H_

namespace extract {

inline constexpr char kUsageFormat[] = "Usage: %s [d88file]\n";
inline constexpr char kDefaultProgramName[] = "d88cut";

// "ファイルをオープンできません.\n"
inline constexpr char kCannotOpen[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB"
    "\x82\xDC\x82\xB9\x82\xF1.\n";

// "Disk A を認識しました.\n" and the like: " を認識しました.\n" after the disk's name.
inline constexpr char kDiskARecognised[] =
    "Disk A \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
inline constexpr char kDiskBRecognised[] =
    "Disk B \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
inline constexpr char kUserDiskRecognised[] =
    "User Disk \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

inline constexpr char kCuttingFormat[] = "cutting ... %s\n";

// "%s は %d バイト中 %d バイトしか読めませんでした.\n": name, wanted length, bytes read.
inline constexpr char kShortReadFormat[] =
    "%s \x82\xCD %d \x83\x6F\x83\x43\x83\x67\x92\x86 %d "
    "\x83\x6F\x83\x43\x83\x67\x82\xB5\x82\xA9\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5"
    "\x82\xB5\x82\xBD.\n";

// "%s を書き込めませんでした.\n"
inline constexpr char kCannotWriteFormat[] =
    "%s \x82\xF0\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD"
    ".\n";

// "ファイルを読み込めませんでした.\n": a read of the D88 file failed, as against its end.
inline constexpr char kCannotRead[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9"
    "\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n";

}  // namespace extract

#endif  // D88CUT_EXTRACT_MESSAGES_H_
