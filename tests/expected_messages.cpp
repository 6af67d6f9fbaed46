// The expected messages, built from their Shift_JIS bytes.
#include "expected_messages.h"

#include <sstream>

namespace d88test {

namespace {

// " のセクタ C c H h R r "
std::string Sector(const std::string& name, int c, int h, int r) {
  // The name goes in unchanged, and the result ends in a space so that a caller can add the rest
  // of the sentence directly. Sector("F", 1, 0, 2) gives "F のセクタ C 1 H 0 R 2 ".
  return name + HexBytes("20 82 CC 83 5A 83 4E 83 5E 20 43 20") + std::to_string(c) +
         HexBytes("20 48 20") + std::to_string(h) + HexBytes("20 52 20") + std::to_string(r) + " ";
}

}  // namespace

// Reads the text as hexadecimal numbers parted by white space and appends one byte for each. It
// touches nothing but its own locals, so the constants below can call it while the program is
// still initialising. Empty text gives an empty string.
std::string HexBytes(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  unsigned value = 0;
  // Extraction skips spaces and fails at the end of the text, which ends the loop. It also fails
  // at the first token that is not hexadecimal, so a typing slip such as "83 zz 40" yields only
  // the byte 83, with no error raised.
  while (in >> std::hex >> value) {
    // The cast keeps only the low eight bits. Two bytes run together without a space count as one
    // number: "2E0A" would add just 0A and lose the 2E.
    out += static_cast<char>(value);
  }
  return out;
}

// These constants are built at run time, before main, in the order they stand here. An object at
// namespace scope in another source file must not read them in its own initialiser, since the
// order between source files is not fixed.
const std::string kCannotOpen = HexBytes(
    "83 74 83 40 83 43 83 8B 82 F0 83 49 81 5B 83 76 83 93 82 C5 82 AB 82 DC 82 B9 82 F1 2E 0A");
const std::string kDiskA =
    HexBytes("44 69 73 6B 20 41 20 82 F0 94 46 8E AF 82 B5 82 DC 82 B5 82 BD 2E 0A");
// Differs from kDiskA in the sixth byte alone, 42 for 41.
const std::string kDiskB =
    HexBytes("44 69 73 6B 20 42 20 82 F0 94 46 8E AF 82 B5 82 DC 82 B5 82 BD 2E 0A");
const std::string kUserDisk =
    HexBytes("55 73 65 72 20 44 69 73 6B 20 82 F0 94 46 8E AF 82 B5 82 DC 82 B5 82 BD 2E 0A");
// The compiler joins the two literals before HexBytes sees them, so the space that closes the
// first is needed. Without it the text would end in "2E0A", and the full stop would vanish from
// the expected message.
const std::string kCannotRead = HexBytes(
    "83 74 83 40 83 43 83 8B 82 F0 93 C7 82 DD 8D 9E 82 DF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD 2E "
    "0A");
const std::string kOutOfMemory =
    HexBytes("83 81 83 82 83 8A 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 2E 0A");
const std::string kCannotWriteOutput = HexBytes(
    "95 57 8F 80 8F 6F 97 CD 82 C9 8F 91 82 AB 8D 9E 82 DF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD "
    "2E 0A");
// The plain literals hold only ASCII letters and signs, which have the same bytes in Shift_JIS.
// There is no newline at the end: the prompt leaves the cursor on its line, and the test of the
// wait before closing compares everything shown with this exact string.
const std::string kPressEnterToClose =
    "Enter " + HexBytes("83 4C 81 5B 82 F0 89 9F 82 B7 82 C6 95 C2 82 B6 82 DC 82 B7") +
    " / Press Enter to close: ";

// The name is copied byte for byte, with no conversion, so a caller with a name outside ASCII must
// pass it in the bytes the tool is expected to print. The same holds for the other functions that
// take a name.
std::string CannotWrite(const std::string& name) {
  return name +
         HexBytes("20 82 F0 8F 91 82 AB 8D 9E 82 DF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD 2E 0A");
}

std::string LeftBehind(const std::string& hidden) {
  return hidden + HexBytes("20 82 AA 8E 63 82 E8 82 DC 82 B5 82 BD 2E 0A");
}

// A literal may break inside a two-byte character, as here between 82 and C1, because the pieces
// are joined before they are decoded. Only the space at the break matters.
std::string NotWrittenAfterReadFailure(const std::string& name) {
  return name + HexBytes(
                    "20 82 CD 83 74 83 40 83 43 83 8B 82 F0 93 C7 82 DD 8D 9E 82 DF 82 C8 82 A9 82 "
                    "C1 82 BD 82 CC 82 C5 8F 91 82 AB 8D 9E 82 DD 82 DC 82 B9 82 F1 82 C5 82 B5 82 "
                    "BD 2E 0A");
}

// The path is followed directly by the newline, without the full stop that ends most of the
// messages.
std::string OutputFolder(const std::string& path) {
  return HexBytes("8F 91 82 AB 8F 6F 82 B5 90 E6 82 CC 83 74 83 48 83 8B 83 5F 81 5B") +
         " / Output folder: " + path + "\n";
}

std::string SectorReadError(const std::string& name, int c, int h, int r, std::uint8_t status) {
  // Holds hexadecimal text, not finished bytes. It is decoded once, in the return statement,
  // together with the opening of the status note.
  std::string kind;
  // The whole byte is compared, so a value such as 0xB1 takes the default wording, and so does 0.
  // The status digits are still printed in every case.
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
    default:  // "は読み取りエラーです"
      kind = "82 CD 93 C7 82 DD 8E E6 82 E8 83 47 83 89 81 5B 82 C5 82 B7";
      break;
  }
  // Sixteen digits in upper case, one for each value that four bits can hold, so neither index
  // below can leave the array.
  static const char kDigits[] = "0123456789ABCDEF";
  // The high half comes first: 0xB0 gives index 11, "B", then index 0, "0". The braces make a
  // string of exactly these two characters, so small values keep their leading zero.
  const std::string code = {kDigits[status >> 4], kDigits[status & 15]};
  // " (状態 XX).\n"
  return Sector(name, c, h, r) + HexBytes(kind + " 20 28 8F F3 91 D4 20") + code +
         HexBytes("29 2E 0A");
}

std::string SectorDeleted(const std::string& name, int c, int h, int r) {
  return Sector(name, c, h, r) + HexBytes("82 CD 8D ED 8F 9C 83 66 81 5B 83 5E 82 C5 82 B7 2E 0A");
}

// Two sentences on one line: the first ends in 2E 20, and only the second ends in a newline.
std::string SectorDifferingCopy(const std::string& name, int c, int h, int r) {
  return Sector(name, c, h, r) +
         HexBytes(
             "82 C9 82 CD 93 AF 82 B6 20 49 44 20 82 C5 93 E0 97 65 82 CC 88 E1 82 A4 8B 4C "
             "98 5E 82 AA 82 A0 82 E8 82 DC 82 B7 2E 20 8D C5 8F 89 82 CC 8B 4C 98 5E 82 F0 "
             "8E 67 82 A2 82 DC 82 B5 82 BD 2E 0A");
}

// The expected total comes before the count actually read. Both are plain ints, so swapped
// arguments would compile and show only in the text: ShortRead("F", 768, 256) says 256 bytes out
// of 768.
std::string ShortRead(const std::string& name, int total, int read) {
  return name + HexBytes("20 82 CD 20") + std::to_string(total) +
         HexBytes("20 83 6F 83 43 83 67 92 86 20") + std::to_string(read) +
         HexBytes(
             "20 83 6F 83 43 83 67 82 B5 82 A9 93 C7 82 DF 82 DC 82 B9 82 F1 82 C5 82 B5 82 "
             "BD 2E 0A");
}

// The image number is printed as given, so the caller does any counting from one. The size that
// should be there precedes the size held, and both are 64-bit.
std::string ImageCutShort(int number, std::int64_t size, std::int64_t held) {
  return HexBytes("83 43 83 81 81 5B 83 57 20") + std::to_string(number) + HexBytes("20 82 CD 20") +
         std::to_string(size) +
         HexBytes("20 83 6F 83 43 83 67 82 CC 82 CD 82 B8 82 C5 82 B7 82 AA 2C 20") +
         std::to_string(held) +
         HexBytes("20 83 6F 83 43 83 67 82 B5 82 A9 82 A0 82 E8 82 DC 82 B9 82 F1 2E 0A");
}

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

std::string NoSuchFile(const std::string& name) {
  return name +
         HexBytes(
             "20 82 C6 82 A2 82 A4 83 74 83 40 83 43 83 8B 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1 2E "
             "0A");
}

std::string IsAFolder(const std::string& name) {
  return name + HexBytes("20 82 CD 83 74 83 48 83 8B 83 5F 81 5B 82 C5 82 B7 2E 0A");
}

// Differs from NoPermissionToWrite only in the verb, 93 C7 82 DE here against 8F 91 82 AD there.
std::string NoPermissionToRead(const std::string& name) {
  return name +
         HexBytes("20 82 F0 93 C7 82 DE 8C A0 8C C0 82 AA 82 A0 82 E8 82 DC 82 B9 82 F1 2E 0A");
}

std::string NameTooLong(const std::string& name) {
  return name + HexBytes("20 82 CD 96 BC 91 4F 82 AA 92 B7 82 B7 82 AC 82 DC 82 B7 2E 0A");
}

std::string NoFolderFor(const std::string& name) {
  return name +
         HexBytes(
             "20 82 F0 92 75 82 AD 83 74 83 48 83 8B 83 5F 81 5B 82 AA 82 A0 82 E8 82 DC 82 B9 82 "
             "F1 2E 0A");
}

std::string IsAFifo(const std::string& name) {
  return name + HexBytes("20 82 CD 20 46 49 46 4F 20 82 C5 82 B7 2E 0A");
}

// The second byte of the pair 83 5C is the ASCII code of a backslash. Spelled in hexadecimal, it
// cannot be taken for an escape in the source.
std::string IsASocket(const std::string& name) {
  return name + HexBytes("20 82 CD 83 5C 83 50 83 62 83 67 82 C5 82 B7 2E 0A");
}

std::string IsADevice(const std::string& name) {
  return name + HexBytes("20 82 CD 83 66 83 6F 83 43 83 58 82 C5 82 B7 2E 0A");
}

std::string IsTheD88File(const std::string& name) {
  return name +
         HexBytes(
             "20 82 CD 93 C7 82 F1 82 C5 82 A2 82 E9 20 44 38 38 20 83 74 83 40 83 43 83 8B 82 BB "
             "82 CC 82 E0 82 CC 82 C5 82 B7 2E 0A");
}

std::string IsReadOnly(const std::string& name) {
  return name + HexBytes("20 82 CD 93 C7 82 DD 8E E6 82 E8 90 EA 97 70 82 C5 82 B7 2E 0A");
}

std::string OnAReadOnlyFileSystem(const std::string& name) {
  return name +
         HexBytes(
             "20 82 CD 93 C7 82 DD 8E E6 82 E8 90 EA 97 70 82 CC 83 74 83 40 83 43 83 8B 83 56 83 "
             "58 83 65 83 80 82 C9 82 A0 82 E8 82 DC 82 B7 2E 0A");
}

std::string NoSpaceFor(const std::string& name) {
  return name +
         HexBytes(
             "20 82 F0 8F 91 82 AD 83 66 83 42 83 58 83 4E 82 C9 8B F3 82 AB 82 AA 82 A0 82 E8 82 "
             "DC 82 B9 82 F1 2E 0A");
}

std::string PastTheFileSizeLimit(const std::string& name) {
  return name +
         HexBytes(
             "20 82 CD 83 74 83 40 83 43 83 8B 82 CC 91 E5 82 AB 82 B3 82 CC 8F E3 8C C0 82 F0 92 "
             "B4 82 A6 82 DC 82 B7 2E 0A");
}

std::string NoPermissionToWrite(const std::string& name) {
  return name +
         HexBytes("20 82 F0 8F 91 82 AD 8C A0 8C C0 82 AA 82 A0 82 E8 82 DC 82 B9 82 F1 2E 0A");
}

// Takes the system's own wording as text and sets it unchanged inside the brackets.
// WriteSystemError differs only in the verb's first character, 8F 91 for 8A 4A.
std::string OpenSystemError(const std::string& name, const std::string& error) {
  return name +
         HexBytes(
             "20 82 F0 8A 4A 82 AF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD 20 28 83 56 83 58 83 65 83 "
             "80 82 CC 83 47 83 89 81 5B 20") +
         error + HexBytes("29 2E 0A");
}

std::string WriteSystemError(const std::string& name, const std::string& error) {
  return name +
         HexBytes(
             "20 82 F0 8F 91 82 AF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD 20 28 83 56 83 58 83 65 83 "
             "80 82 CC 83 47 83 89 81 5B 20") +
         error + HexBytes("29 2E 0A");
}

// The variant for an error known only by its number: 94 D4 8D 86 is added before the space, and
// the number is printed in decimal.
std::string OpenSystemErrorNumber(const std::string& name, int error) {
  return name +
         HexBytes(
             "20 82 F0 8A 4A 82 AF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD 20 28 83 56 83 58 83 65 83 "
             "80 82 CC 83 47 83 89 81 5B 94 D4 8D 86 20") +
         std::to_string(error) + HexBytes("29 2E 0A");
}

std::string WriteSystemErrorNumber(const std::string& name, int error) {
  return name +
         HexBytes(
             "20 82 F0 8F 91 82 AF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD 20 28 83 56 83 58 83 65 83 "
             "80 82 CC 83 47 83 89 81 5B 94 D4 8D 86 20") +
         std::to_string(error) + HexBytes("29 2E 0A");
}

// Prints the limit, not the length of the file that passed it.
std::string TooLongToRead(const std::string& name, std::int64_t limit) {
  return name + HexBytes("20 82 CD 20") + std::to_string(limit) +
         HexBytes(
             "20 83 6F 83 43 83 67 82 F0 92 B4 82 A6 82 E9 82 CC 82 C5 93 C7 82 DF 82 DC 82 B9 82 "
             "F1 2E 0A");
}

// Sector cannot be used here, because another particle, 82 CD instead of 82 CC, joins the name to
// the sector. The space after the R number comes from the first byte of the closing piece.
std::string StoppedAtMissing(const std::string& name, int c, int h, int r) {
  return name + HexBytes("20 82 CD 83 5A 83 4E 83 5E 20 43 20") + std::to_string(c) + " H " +
         std::to_string(h) + " R " + std::to_string(r) +
         HexBytes(
             "20 82 AA 82 C8 82 A2 82 CC 82 C5 2C 20 82 BB 82 B1 82 C5 8F 49 82 ED 82 E8 82 DC 82 "
             "B5 82 BD 2E 0A");
}

// Opens as StoppedAtMissing does, but adds how many bytes the sector did hold. StoppedAtShort("F",
// 1, 0, 2, 128) names C 1 H 0 R 2 and then 128 bytes.
std::string StoppedAtShort(const std::string& name, int c, int h, int r, int size) {
  return name + HexBytes("20 82 CD 83 5A 83 4E 83 5E 20 43 20") + std::to_string(c) + " H " +
         std::to_string(h) + " R " + std::to_string(r) +
         HexBytes("20 82 CC 83 66 81 5B 83 5E 82 AA 20") + std::to_string(size) +
         HexBytes(
             "20 83 6F 83 43 83 67 82 B5 82 A9 82 C8 82 A2 82 CC 82 C5 2C 20 82 BB 82 B1 82 C5 8F "
             "49 82 ED 82 E8 82 DC 82 B5 82 BD 2E 0A");
}

// The offset is counted in bytes from the start of the file and is 64-bit, while the number of
// images is an int.
std::string ImagesPastLimit(int images, std::int64_t offset) {
  return HexBytes("83 74 83 40 83 43 83 8B 82 CD 83 43 83 81 81 5B 83 57 20") +
         std::to_string(images) +
         HexBytes(
             "20 8C C2 82 CC 8C E3 82 E0 91 B1 82 A2 82 C4 82 A2 82 DC 82 B7 82 AA 2C 20 90 E6 93 "
             "AA 82 A9 82 E7 20") +
         std::to_string(offset) +
         HexBytes(
             "20 83 6F 83 43 83 67 82 E6 82 E8 8C E3 82 CD 93 C7 82 DD 82 DC 82 B9 82 F1 82 C5 82 "
             "B5 82 BD 2E 0A");
}

// Three lines in all: what the tool does, the usage line, and where the manual is. The program
// name is placed only after "Usage: ", whose closing space ends the first block. The "d88cut" that
// opens the text and those in the manual line are fixed bytes, so they stay the same whatever name
// is passed.
std::string Help(const std::string& program) {
  return HexBytes(
             "64 38 38 63 75 74 3A 20 44 38 38 20 83 74 83 40 83 43 83 8B 82 CC 92 86 82 CC 20 44 "
             "69 73 6B 20 41 2C 20 44 69 73 6B 20 42 2C 20 55 73 65 72 20 44 69 73 6B 20 82 F0 83 "
             "89 83 78 83 8B 82 C5 94 46 8E AF 82 B5 2C 20 44 69 73 6B 20 41 20 82 C6 20 44 69 73 "
             "6B 20 42 20 82 CC 83 74 83 40 83 43 83 8B 82 F0 8D A1 82 CC 83 74 83 48 83 8B 83 5F "
             "81 5B 82 C9 90 D8 82 E8 8F 6F 82 B5 82 DC 82 B7 2E 0A 55 73 61 67 65 3A 20") +
         program +
         HexBytes(
             "20 5B 64 38 38 66 69 6C 65 5D 0A 90 E0 96 BE 8F 91 3A 20 6D 61 6E 20 64 38 38 63 75 "
             "74 20 82 C6 20 6D 61 6E 20 2D 4C 20 6A 61 20 64 38 38 63 75 74 20 28 57 69 6E 64 6F "
             "77 73 20 82 C5 82 CD 20 64 38 38 63 75 74 2E 74 78 74 20 82 C6 20 64 38 38 63 75 74 "
             "2E 6A 61 2E 74 78 74 29 2C 20 52 45 41 44 4D 45 2E 6D 64 2C 20 52 45 41 44 4D 45 2E "
             "6A 61 2E 6D 64 2E 0A");
}

}  // namespace d88test
