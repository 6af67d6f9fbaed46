// The expected messages, built from their Shift_JIS bytes.
#include "expected_messages.h"

#include <sstream>

namespace d88test {

namespace {

// " のセクタ C c H h R r "
std::string Sector(const std::string& name, int c, int h, int r) {
  // The name goes in untouched and the text ends in one space, so a caller can append its verdict
  // directly: C 25, H 0, R 3 ends in "C 25 H 0 R 3 ".
  return name + HexBytes("20 82 CC 83 5A 83 4E 83 5E 20 43 20") + std::to_string(c) +
         HexBytes("20 48 20") + std::to_string(h) + HexBytes("20 52 20") + std::to_string(r) + " ";
}

}  // namespace

// Spelling the bytes in hex keeps the expected text independent of the encoding this source is
// saved or compiled in. Empty text gives an empty string.
std::string HexBytes(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  unsigned value = 0;
  // Each run of characters between spaces is one value, and reading stops silently at the first
  // that is not hex. Literals split over lines therefore need a space at the join: "2E" "0A" would
  // read as 0x2E0A and yield only the byte 0A.
  while (in >> std::hex >> value) {
    out += static_cast<char>(value);
  }
  return out;
}

// These constants are filled at program start, in the order written here. A static initialiser in
// another source file must not use them, as they may still be empty then.
const std::string kCannotOpen = HexBytes(
    "83 74 83 40 83 43 83 8B 82 F0 83 49 81 5B 83 76 83 93 82 C5 82 AB 82 DC 82 B9 82 F1 2E 0A");
const std::string kDiskA =
    HexBytes("44 69 73 6B 20 41 20 82 F0 94 46 8E AF 82 B5 82 DC 82 B5 82 BD 2E 0A");
const std::string kDiskB =
    HexBytes("44 69 73 6B 20 42 20 82 F0 94 46 8E AF 82 B5 82 DC 82 B5 82 BD 2E 0A");
const std::string kUserDisk =
    HexBytes("55 73 65 72 20 44 69 73 6B 20 82 F0 94 46 8E AF 82 B5 82 DC 82 B5 82 BD 2E 0A");
const std::string kCannotRead = HexBytes(
    "83 74 83 40 83 43 83 8B 82 F0 93 C7 82 DD 8D 9E 82 DF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD 2E "
    "0A");
const std::string kOutOfMemory =
    HexBytes("83 81 83 82 83 8A 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 2E 0A");
const std::string kCannotWriteOutput = HexBytes(
    "95 57 8F 80 8F 6F 97 CD 82 C9 8F 91 82 AB 8D 9E 82 DF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD "
    "2E 0A");
// There is no line feed at the end, unlike the other messages, because the answer is typed on the
// same line.
const std::string kPressEnterToClose =
    "Enter " + HexBytes("83 4C 81 5B 82 F0 89 9F 82 B7 82 C6 95 C2 82 B6 82 DC 82 B7") +
    " / Press Enter to close: ";

std::string CannotWrite(const std::string& name) {
  return name +
         HexBytes("20 82 F0 8F 91 82 AB 8D 9E 82 DF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD 2E 0A");
}

std::string LeftBehind(const std::string& hidden) {
  return hidden + HexBytes("20 82 AA 8E 63 82 E8 82 DC 82 B5 82 BD 2E 0A");
}

std::string NotWrittenAfterReadFailure(const std::string& name) {
  return name + HexBytes(
                    "20 82 CD 83 74 83 40 83 43 83 8B 82 F0 93 C7 82 DD 8D 9E 82 DF 82 C8 82 A9 82 "
                    "C1 82 BD 82 CC 82 C5 8F 91 82 AB 8D 9E 82 DD 82 DC 82 B9 82 F1 82 C5 82 B5 82 "
                    "BD 2E 0A");
}

// The path is appended byte for byte, with no conversion to Shift_JIS.
std::string OutputFolder(const std::string& path) {
  return HexBytes("8F 91 82 AB 8F 6F 82 B5 90 E6 82 CC 83 74 83 48 83 8B 83 5F 81 5B") +
         " / Output folder: " + path + "\n";
}

std::string SectorReadError(const std::string& name, int c, int h, int r, std::uint8_t status) {
  // Holds hex text, not bytes. It is decoded together with the piece that follows it, whose
  // leading space keeps the last byte of the kind apart from the next.
  std::string kind;
  switch (status) {
    case 0xA0:  // "は ID の CRC エラーです"
      kind = "82 CD 20 49 44 20 82 CC 20 43 52 43 20 83 47 83 89 81 5B 82 C5 82 B7";
      break;
    case 0xB0:  // "はデータの CRC エラーです"
      kind = "82 CD 83 66 81 5B 83 5E 82 CC 20 43 52 43 20 83 47 83 89 81 5B 82 C5 82 B7";
      break;
    case 0xE0:  // "はアドレスマークがありません"
      kind = "82 CD 83 41 83 68 83 8C 83 58 83 7D 81 5B 83 4E 82 AA 82 A0 82 E8 82 DC 82 B9 82 F1";
      break;
    case 0xF0:  // "はデータマークがありません"
      kind = "82 CD 83 66 81 5B 83 5E 83 7D 81 5B 83 4E 82 AA 82 A0 82 E8 82 DC 82 B9 82 F1";
      break;
    // Any other status lands here, even 0, so callers pass only those that mean a failed read;
    // 0x42 gives this text with "42" as its code.
    default:  // "は読み取りエラーです"
      kind = "82 CD 93 C7 82 DD 8E E6 82 E8 83 47 83 89 81 5B 82 C5 82 B7";
      break;
  }
  static const char kDigits[] = "0123456789ABCDEF";
  // Always two digits, high half first: 0xB0 gives index 11, "B", then index 0, "0".
  const std::string code = {kDigits[status >> 4], kDigits[status & 15]};
  // " (状態 XX).\n"
  return Sector(name, c, h, r) + HexBytes(kind + " 20 28 8F F3 91 D4 20") + code +
         HexBytes("29 2E 0A");
}

// For a sector that is both unreadable and deleted, the tests expect this line after the one from
// SectorReadError.
std::string SectorDeleted(const std::string& name, int c, int h, int r) {
  return Sector(name, c, h, r) + HexBytes("82 CD 8D ED 8F 9C 83 66 81 5B 83 5E 82 C5 82 B7 2E 0A");
}

std::string SectorDifferingCopy(const std::string& name, int c, int h, int r) {
  return Sector(name, c, h, r) +
         HexBytes(
             "82 C9 82 CD 93 AF 82 B6 20 49 44 20 82 C5 93 E0 97 65 82 CC 88 E1 82 A4 8B 4C "
             "98 5E 82 AA 82 A0 82 E8 82 DC 82 B7 2E 20 8D C5 8F 89 82 CC 8B 4C 98 5E 82 F0 "
             "8E 67 82 A2 82 DC 82 B5 82 BD 2E 0A");
}

// Both counts are bytes, the wanted length first: 7680 and 5120 mean 20 of 30 sectors of 256 bytes
// were read.
std::string ShortRead(const std::string& name, int total, int read) {
  return name + HexBytes("20 82 CD 20") + std::to_string(total) +
         HexBytes("20 83 6F 83 43 83 67 92 86 20") + std::to_string(read) +
         HexBytes(
             "20 83 6F 83 43 83 67 82 B5 82 A9 93 C7 82 DF 82 DC 82 B9 82 F1 82 C5 82 B5 82 "
             "BD 2E 0A");
}

// Images are numbered from 1, so the second image in a file is passed as 2.
std::string ImageCutShort(int number, std::int64_t size, std::int64_t held) {
  return HexBytes("83 43 83 81 81 5B 83 57 20") + std::to_string(number) + HexBytes("20 82 CD 20") +
         std::to_string(size) +
         HexBytes("20 83 6F 83 43 83 67 82 CC 82 CD 82 B8 82 C5 82 B7 82 AA 2C 20") +
         std::to_string(held) +
         HexBytes("20 83 6F 83 43 83 67 82 B5 82 A9 82 A0 82 E8 82 DC 82 B9 82 F1 2E 0A");
}

// The count is of images looked at, not images held: the test with seventy expects 64.
std::string NoKnownDisk(int images) {
  return HexBytes(
             "92 6D 82 C1 82 C4 82 A2 82 E9 83 66 83 42 83 58 83 4E 82 CD 82 A0 82 E8 82 DC "
             "82 B9 82 F1 82 C5 82 B5 82 BD 20 28 92 B2 82 D7 82 BD 83 43 83 81 81 5B 83 57 "
             "20") +
         std::to_string(images) + HexBytes("20 8C C2 29 2E 0A");
}

std::string NotD88File() {
  return HexBytes(
      "44 38 38 20 83 74 83 40 83 43 83 8B 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1 20 28 90 E6 "
      "93 AA 82 C9 20 44 38 38 20 82 CC 83 43 83 81 81 5B 83 57 82 CC 83 77 83 62 83 5F 81 5B 82 "
      "AA 82 A0 82 E8 82 DC 82 B9 82 F1 29 2E 0A");
}

}  // namespace d88test
