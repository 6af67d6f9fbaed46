// Console messages, every one of them. The Japanese ones are Shift_JIS bytes, written as escapes
// so that the source stays ASCII; a literal is split where the next character would join an
// escape. In each, "%s" stands for a name, at most once, and each "%d" or "%X", in turn, for a
// number, before or after the name (see console.h).
#ifndef D88CUT_EXTRACT_MESSAGES_H_
#define D88CUT_EXTRACT_MESSAGES_H_

namespace extract {

inline constexpr char kUsageFormat[] = "Usage: %s [d88file]\n";
inline constexpr char kDefaultProgramName[] = "d88cut";
// The answer to --version: "d88cut 1.0.0".
inline constexpr char kVersionFormat[] = "d88cut %s\n";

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

// "%s が残りました.\n": a hidden name beside an output that the writer could neither remove nor
// put back (an append-only folder, a folder put under the name while it was being replaced).
inline constexpr char kLeftBehindFormat[] =
    "%s \x82\xAA\x8E\x63\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n";

// "ファイルを読み込めませんでした.\n": a read of the D88 file failed, as against its end.
inline constexpr char kCannotRead[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9"
    "\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n";

// What the dump says of a sector that went into a file, named by the file and the sector's C,
// H and R; "%X" is the record's status byte. First, the controller could not read the sector:
// an ID CRC error, a data CRC error, no address mark, no data mark, any other code.
// "%s のセクタ C %d H %d R %d は ID の CRC エラーです (状態 %X).\n"
inline constexpr char kSectorIdCrcErrorFormat[] =
    "%s \x82\xCC\x83\x5A\x83\x4E\x83\x5E C %d H %d R %d \x82\xCD ID \x82\xCC CRC \x83\x47"
    "\x83\x89\x81\x5B\x82\xC5\x82\xB7 (\x8F\xF3\x91\xD4 %X).\n";

// "%s のセクタ C %d H %d R %d はデータの CRC エラーです (状態 %X).\n"
inline constexpr char kSectorDataCrcErrorFormat[] =
    "%s \x82\xCC\x83\x5A\x83\x4E\x83\x5E C %d H %d R %d \x82\xCD\x83\x66\x81\x5B\x83\x5E"
    "\x82\xCC CRC \x83\x47\x83\x89\x81\x5B\x82\xC5\x82\xB7 (\x8F\xF3\x91\xD4 %X).\n";

// "%s のセクタ C %d H %d R %d はアドレスマークがありません (状態 %X).\n"
inline constexpr char kSectorNoAddressMarkFormat[] =
    "%s \x82\xCC\x83\x5A\x83\x4E\x83\x5E C %d H %d R %d \x82\xCD\x83\x41\x83\x68\x83\x8C"
    "\x83\x58\x83\x7D\x81\x5B\x83\x4E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (\x8F\xF3"
    "\x91\xD4 %X).\n";

// "%s のセクタ C %d H %d R %d はデータマークがありません (状態 %X).\n"
inline constexpr char kSectorNoDataMarkFormat[] =
    "%s \x82\xCC\x83\x5A\x83\x4E\x83\x5E C %d H %d R %d \x82\xCD\x83\x66\x81\x5B\x83\x5E"
    "\x83\x7D\x81\x5B\x83\x4E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (\x8F\xF3\x91\xD4"
    " %X).\n";

// "%s のセクタ C %d H %d R %d は読み取りエラーです (状態 %X).\n"
inline constexpr char kSectorErrorFormat[] =
    "%s \x82\xCC\x83\x5A\x83\x4E\x83\x5E C %d H %d R %d \x82\xCD\x93\xC7\x82\xDD\x8E\xE6"
    "\x82\xE8\x83\x47\x83\x89\x81\x5B\x82\xC5\x82\xB7 (\x8F\xF3\x91\xD4 %X).\n";

// A note: the sector was written with a deleted-data mark.
// "%s のセクタ C %d H %d R %d は削除データです.\n"
inline constexpr char kSectorDeletedFormat[] =
    "%s \x82\xCC\x83\x5A\x83\x4E\x83\x5E C %d H %d R %d \x82\xCD\x8D\xED\x8F\x9C\x83\x66"
    "\x81\x5B\x83\x5E\x82\xC5\x82\xB7.\n";

// A later record of the track has the same ID and other data.
// "%s のセクタ C %d H %d R %d には同じ ID で内容の違う記録があります. 最初の記録を使いました.\n"
inline constexpr char kSectorDifferingCopyFormat[] =
    "%s \x82\xCC\x83\x5A\x83\x4E\x83\x5E C %d H %d R %d \x82\xC9\x82\xCD\x93\xAF\x82\xB6 ID "
    "\x82\xC5\x93\xE0\x97\x65\x82\xCC\x88\xE1\x82\xA4\x8B\x4C\x98\x5E\x82\xAA\x82\xA0\x82\xE8"
    "\x82\xDC\x82\xB7. \x8D\xC5\x8F\x89\x82\xCC\x8B\x4C\x98\x5E\x82\xF0\x8E\x67\x82\xA2\x82\xDC"
    "\x82\xB5\x82\xBD.\n";

// An image whose disk size reaches past the end of the file: its number (from 1), its disk
// size, and the bytes of it that the file holds.
// "イメージ %d は %d バイトのはずですが, %d バイトしかありません.\n"
inline constexpr char kImageCutShortFormat[] =
    "\x83\x43\x83\x81\x81\x5B\x83\x57 %d \x82\xCD %d \x83\x6F\x83\x43\x83\x67\x82\xCC\x82\xCD"
    "\x82\xB8\x82\xC5\x82\xB7\x82\xAA, %d \x83\x6F\x83\x43\x83\x67\x82\xB5\x82\xA9\x82\xA0"
    "\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n";

// No image of the file is a disk the tool knows: how many images it looked at.
// "知っているディスクはありませんでした (調べたイメージ %d 個).\n"
inline constexpr char kNoKnownDiskFormat[] =
    "\x92\x6D\x82\xC1\x82\xC4\x82\xA2\x82\xE9\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xCD\x82\xA0"
    "\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD (\x92\xB2\x82\xD7\x82\xBD\x83\x43"
    "\x83\x81\x81\x5B\x83\x57 %d \x8C\xC2).\n";

// The file cannot be a D88 file: it is shorter than an image header, or its first image's header
// holds what no D88 file holds (see d88/d88_header.h). Said in place of the message above and
// of any image's cut-short message.
// "D88 ファイルではありません (先頭に D88 のイメージのヘッダーがありません).\n"
inline constexpr char kNotD88File[] =
    "D88 \x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9"
    "\x82\xF1 (\x90\xE6\x93\xAA\x82\xC9 D88 \x82\xCC\x83\x43\x83\x81\x81\x5B\x83\x57\x82\xCC"
    "\x83\x77\x83\x62\x83\x5F\x81\x5B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1).\n";

// Where a run started from Explorer leaves its console window open to be read (Windows):
// "書き出し先のフォルダー / Output folder: %s\n" with the current folder, then
// "Enter キーを押すと閉じます / Press Enter to close: ".
inline constexpr char kOutputFolderFormat[] =
    "\x8F\x91\x82\xAB\x8F\x6F\x82\xB5\x90\xE6\x82\xCC\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B"
    " / Output folder: %s\n";
inline constexpr char kPressEnterToClose[] =
    "Enter \x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB7\x82\xC6\x95\xC2\x82\xB6\x82\xDC\x82\xB7"
    " / Press Enter to close: ";

// "%s はファイルを読み込めなかったので書き込みませんでした.\n": a read of the D88 file failed
// during this cut, so the file under that name is left as it was.
inline constexpr char kNotWrittenAfterReadFailureFormat[] =
    "%s \x82\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xC8"
    "\x82\xA9\x82\xC1\x82\xBD\x82\xCC\x82\xC5\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB9"
    "\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n";

// "メモリが足りません.\n": memory ran out, for a pipe read whole (the file is not opened) or
// during the run (what the look-up was for is not written).
inline constexpr char kOutOfMemory[] =
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n";

// "標準出力に書き込めませんでした.\n": a message did not reach standard output (a full disk, a
// pipe whose reader is gone, no standard output at all).
inline constexpr char kCannotWriteOutput[] =
    "\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9"
    "\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n";

}  // namespace extract

#endif  // D88CUT_EXTRACT_MESSAGES_H_
