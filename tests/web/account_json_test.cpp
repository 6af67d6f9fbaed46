// The web page's JSON of a run's account (web/account_json.cpp): the names and values page.js
// reads, checked here natively since the page's own tests need a browser.
#include "web/account_json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "d88_writer.h"
#include "extract/extract.h"
#include "extract/messages.h"
#include "extract/sha1.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// One image of each byte string, one file stopped at a sector (deleted by its status, not its
// mark), one track with a later copy, names that need escapes: the whole text, every field in its
// place.
TEST(AccountJson, NamesEveryFieldOfTheAccount) {
  // The account is filled by hand and no disk is read, so the expected text rests on the values
  // below and on what AccountJson itself works out: the exit status, the tool's version, the list
  // of kinds and how each file came out.
  extract::RunAccount account;
  account.opened = true;
  extract::ImageAccount image;
  image.index = 0;
  // Quote, backslash and control byte need no escape here, because an image's name is written as
  // an array of numbers. 0x83 has to come out as 131, which holds only if the byte is read as
  // unsigned.
  image.name = {'A', '"', '\\', '\x01', '\x83'};
  image.media_type = 0x20;
  // The account points into the table of kinds. Entry 1 is the one named "Disk B", so changing the
  // table's order changes both this field and the "kinds" list expected below.
  image.kind = &extract::kDiskKinds[1];
  image.disk_size = 1000;
  image.held = 900;
  // Slot 0, C 0, H 0, R 17, N 1, found. The 256, the second true and the empty health do not reach
  // the text: a label is written only as its place and whether it was found.
  image.label = {0, 0, 0, 17, 1, true, 256, true, {}};
  extract::FileAccount file;
  file.name = "MB\"\\1";
  // Slot 59 from sector 2, 512 bytes. The text gives the first sector as C 29 H 1 R 2, the
  // cylinder and side coming from the slot: 59 = 29 * 2 + 1.
  file.extent = {59, 2, 512};
  file.length = 512;
  // Half of the 512 bytes asked for. The first sector gave its 256 and the second was short, so
  // "length" and "kept" must differ in the text.
  file.kept = 256;
  file.stop = extract::StopReason::kShort;
  // The stop is reported at the last sector of this list, hence R 3 in the expected "stop" though
  // the file starts at R 2. The second sector's status 0x10 makes it "deleted" while the 0 after
  // it is left alone; its last value is the differing copy.
  file.sectors = {{59, 29, 1, 2, 1, true, 256, true, {0xB0, 0, false}},
                  {59, 29, 1, 3, 1, true, 100, false, {0x10, 0, true}}};
  file.write = extract::WriteOutcome::kWritten;
  // An array rather than a string literal, so that sizeof is 3 and no closing NUL enters the
  // digest. The SHA-1 of these three bytes is the well-known a9993e36... in the expected text.
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  file.sha1 = extract::Sha1(abc, sizeof abc);
  image.files.push_back(file);
  // Two records with the same C, H, R and N in one track, told apart by the last value, which
  // becomes "laterCopy". The second one's empty health must read as status 0, "normal".
  image.tracks.push_back({59, {{29, 1, 2, 1, {0xB0, 0, false}, false}, {29, 1, 2, 1, {}, true}}});
  account.images.push_back(image);
  // An image left almost at its defaults: kind must come out as null, name, files and tracks as
  // empty arrays, and the label as zeros with found false. The empty arrays also check that a
  // comma still follows a bracket closed on nothing.
  extract::ImageAccount unknown;
  unknown.index = 1;
  // A negative media type has to pass through with its sign, as -1.
  unknown.media_type = -1;
  account.images.push_back(unknown);
  // A message of each kind of field, its name needing escapes and holding a byte that is no
  // UTF-8; and one without fields.
  extract::MessageEntry sector{
      extract::MessageStream::kError,
      "sector_read_error",
      extract::kSectorDataCrcErrorFormat,
      "M\\\"\xFF",
      {29, 1, 2, 0xB0},
      {extract::NameField("file"), extract::NumberField("c", 29), extract::NumberField("h", 1),
       extract::NumberField("r", 2), extract::NumberField("status", 0xB0),
       extract::WordField("status_word", "data_crc_error")}};
  // The name's 0xFF shows the two forms of a message apart: "text" has U+FFFD in its place, while
  // "sjis" keeps the byte itself, 4d5c22ff. The status also appears twice, as the number 176 among
  // the fields and as B0 within the text.
  account.messages.push_back(sector);
  account.messages.push_back(
      {extract::MessageStream::kOutput, "recognised", extract::kDiskBRecognised, "", {}, {}});
  // Any number but 0 will do, so that a field stuck at its default would show.
  account.messages_lost = 3;

  // This part comes from the tool's table of kinds and not from the account, so it would be the
  // same for an empty account. Values over 127, such as 130, would turn negative if the bytes were
  // read as signed.
  const std::string kinds =
      R"("kinds":[{"name":"Disk A","recognised":[68,105,115,107,32,65,32,130,240,148,70,142,175,)"
      R"(130,181,130,220,130,181,130,189,46,10]},{"name":"Disk B","recognised":[68,105,115,107,)"
      R"(32,66,32,130,240,148,70,142,175,130,181,130,220,130,181,130,189,46,10]},{"name":)"
      R"("User Disk","recognised":[85,115,101,114,32,68,105,115,107,32,130,240,148,70,142,175,)"
      R"(130,181,130,220,130,181,130,189,46,10]}])";
  const std::string expected =
      R"({"log":"d88cut","log_version":1,"tool_version":")" D88CUT_PROJECT_VERSION
      R"(","status":2,"opened":true,"notD88":false,"readFailed":false,"outOfMemory":false,)" +
      kinds +
      R"(,"images":[{"index":0,"name":[65,34,92,1,131],"media":32,"kind":"Disk B",)"
      R"("diskSize":1000,"held":900,"label":{"slot":0,"c":0,"h":0,"r":17,"n":1,"found":true},)"
      R"("files":[{"name":"MB\"\\1","first":{"slot":59,"c":29,"h":1,"r":2,"n":1},"length":512,)"
      R"("kept":256,"stop":{"reason":"short","slot":59,"c":29,"h":1,"r":3,"n":1},"sectors":[)"
      R"({"slot":59,"c":29,"h":1,"r":2,"n":1,"found":true,"status":176,)"
      R"("statusWord":"data_crc_error","deleted":false,"differingCopy":false},{"slot":59,"c":29,)"
      R"("h":1,"r":3,"n":1,"found":true,"status":16,"statusWord":"deleted_data","deleted":true,)"
      R"("differingCopy":true}],"write":"written","leftBehind":null,)"
      R"("sha1":"a9993e364706816aba3e25717850c26c9cd0d89d","came_out":"short"}],)"
      R"("tracks":[{"slot":59,"records":[{"c":29,"h":1,"r":2,"n":1,"status":176,)"
      R"("statusWord":"data_crc_error","deleted":false,"differingCopy":false,"laterCopy":false},)"
      R"({"c":29,"h":1,"r":2,"n":1,"status":0,"statusWord":"normal","deleted":false,)"
      R"("differingCopy":false,"laterCopy":true}]}]},{"index":1,"name":[],)"
      R"("media":-1,"kind":null,"diskSize":0,"held":0,"label":{"slot":0,"c":0,"h":0,"r":0,)"
      R"("n":0,"found":false},"files":[],"tracks":[]}],)"
      R"("messages":[{"stream":"stderr","key":"sector_read_error","fields":{"file":"M\\\")"
      "\uFFFD"
      R"(","c":29,"h":1,"r":2,"status":176,"status_word":"data_crc_error"},"text":"M\\\")"
      "\uFFFD \u306e\u30bb\u30af\u30bf C 29 H 1 R 2 \u306f\u30c7\u30fc\u30bf\u306e CRC "
      "\u30a8\u30e9\u30fc\u3067\u3059 (\u72b6\u614b B0).\\u000a"
      R"(","sjis":"4d5c22ff2082cc835a834e835e204320323920482031205220322082cd8366815b835e82cc)"
      R"(204352432083478389815b82c582b720288ff391d4204230292e0a"},)"
      R"({"stream":"stdout","key":"recognised","fields":{},"text":"Disk B )"
      "\u3092\u8a8d\u8b58\u3057\u307e\u3057\u305f.\\u000a"
      R"(","sjis":"4469736b20422082f094468eaf82b582dc82b582bd2e0a"}],"messages_lost":3})";
  // The whole text is compared, so the order of the fields counts as well as their values. A field
  // added to AccountJson has to be added at the same place above.
  EXPECT_EQ(web::AccountJson(account), expected);
}

// Each way a file can stop and each outcome of its write, by the names page.js knows them; a
// cut that stopped before any look-up stops at its first sector; a control byte in a name is
// escaped.
TEST(AccountJson, NamesEveryStopAndWrite) {
  // The stop and the write are set independently, so each row checks a pair of names at once. The
  // text is a piece of the JSON, not all of it.
  struct Case {
    extract::StopReason stop;
    extract::WriteOutcome write;
    const char* text;
    // Left out in the rows where nothing stays behind; nullptr then clears the flag as well as the
    // name.
    const char* left = nullptr;  // what the write left under a hidden name
  };
  // The stop kShort has no row here, as the test above covers it. The rows with a stop expect slot
  // 9, C 4, H 1, R 1: the start of the extent set in the loop, 9 being 4 * 2 + 1.
  const Case cases[] = {
      {extract::StopReason::kNone, extract::WriteOutcome::kCannotWrite,
       R"("stop":null,"sectors":[],"write":"cannotWrite")"},
      {extract::StopReason::kMissing, extract::WriteOutcome::kNotAFile,
       R"("stop":{"reason":"missing","slot":9,"c":4,"h":1,"r":1,"n":1},"sectors":[],)"
       R"("write":"notAFile")"},
      {extract::StopReason::kReadFailed, extract::WriteOutcome::kNotWrittenAfterReadFailure,
       R"("stop":{"reason":"readFailed","slot":9,"c":4,"h":1,"r":1,"n":1},"sectors":[],)"
       R"("write":"notWrittenAfterReadFailure")"},
      {extract::StopReason::kOutOfMemory, extract::WriteOutcome::kOutOfMemory,
       R"("stop":{"reason":"outOfMemory","slot":9,"c":4,"h":1,"r":1,"n":1},"sectors":[],)"
       R"("write":"outOfMemory")"},
      {extract::StopReason::kNone, extract::WriteOutcome::kTheD88File,
       R"("stop":null,"sectors":[],"write":"theD88File","leftBehind":null)"},
      {extract::StopReason::kNone, extract::WriteOutcome::kWritten,
       R"("write":"written","leftBehind":".O\u000aK.d88cut-AbC123")", ".O\nK.d88cut-AbC123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    extract::RunAccount account;
    account.opened = true;
    extract::ImageAccount image;
    extract::FileAccount file;
    file.name = "O\nK";
    // No sectors are added to the file, so the writer has no last sector to name and must fall
    // back on the start of this extent.
    file.extent = {9, 1, 256};
    file.stop = c.stop;
    file.write = c.write;
    // The writer goes by the flag, not by whether the name is empty, so both are set. With the
    // flag false the text must have null.
    file.left_behind = c.left != nullptr;
    file.left_behind_name = c.left != nullptr ? c.left : "";
    image.files.push_back(file);
    account.images.push_back(image);
    const std::string json = web::AccountJson(account);
    EXPECT_NE(json.find(R"("name":"O\u000aK")"), std::string::npos) << json;
    // The pieces run across neighbouring fields, such as "stop", "sectors" and "write", so a match
    // also proves that these follow one another with nothing between.
    EXPECT_NE(json.find(c.text), std::string::npos) << json;
  }
}

// A run's own account, tracks described, as the page gets it: the run's failures and the disk
// it found, by name.
TEST(AccountJson, ComesFromTheRun) {
  const TempDir dir;
  WriteFile(dir / "disk.d88", LabelledDisk(kDiskBLabel).Build());
  // The run writes the files it cuts into the current folder, so the test moves into the temporary
  // one. The current folder belongs to the whole process: it is put back once the run is over,
  // before the temporary folder goes and other tests start.
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  // Laid out as main receives it, with a null pointer at the end that the count of 2 leaves out.
  const char* const argv[] = {"d88cut", "disk.d88", nullptr};
  extract::Console console;
  // The true asks for the tracks to be described; the check of "tracks" further down depends on
  // it.
  extract::Run run(console, true);
  // The run prints its messages as it goes. They are captured only to keep them out of the test's
  // own output, and the text handed back is dropped, since the messages are checked through the
  // JSON.
  testing::internal::CaptureStdout();
  const std::string json = web::AccountJson(run.Extract(2, argv));
  testing::internal::GetCapturedStdout();
  fs::current_path(saved);
  // Found at position 0, so this is how the text begins and not merely something it contains. The
  // status 0 sits beside the three failure flags, all false.
  EXPECT_EQ(json.find(R"({"log":"d88cut","log_version":1,"tool_version":")" D88CUT_PROJECT_VERSION
                      R"(","status":0,"opened":true,"notD88":false,"readFailed":false,)"
                      R"("outOfMemory":false,"kinds":[)"),
            0U);
  EXPECT_NE(json.find(R"("kind":"Disk B")"), std::string::npos);
  // A file cut whole: 1280 bytes asked and 1280 kept, which is five sectors of 256, and a null
  // stop.
  EXPECT_NE(json.find(R"({"name":"MB108","first":{"slot":61,"c":30,"h":1,"r":9,"n":1},)"
                      R"("length":1280,"kept":1280,"stop":null,)"),
            std::string::npos);
  EXPECT_NE(json.find(R"("tracks":[{"slot":0,"records":[{"c":0,"h":0,"r":1,"n":1,)"),
            std::string::npos);
  // What the run said, first to last, and the digest of a file it wrote.
  EXPECT_NE(
      json.find(
          R"("messages":[{"stream":"stdout","key":"recognised","fields":{"image":1,)"
          R"("disk":"Disk B"},"text":"Disk B )"
          "を認識しました.\\u000a"
          R"(","sjis":"4469736b20422082f094468eaf82b582dc82b582bd2e0a"},)"
          R"({"stream":"stdout","key":"cutting","fields":{"file":"MA100"},)"
          R"("text":"cutting ... MA100\u000a","sjis":"63757474696e67202e2e2e204d413130300a"})"),
      std::string::npos)
      << json;
  // The file is read back from the disk, so the digest below is that of the bytes really written
  // and not of a buffer the run still holds. The path is built from dir because the current folder
  // has been restored by now.
  const Bytes mb108 = ReadFile(dir / "MB108");
  const extract::Sha1Digest digest = extract::Sha1(mb108.data(), mb108.size());
  // The digits are worked out here again because the writer's own Hex is local to its file. The
  // high half of a byte comes first: 0xA9 gives "a9".
  std::string hex;
  for (const std::uint8_t byte : digest) {
    hex += "0123456789abcdef"[byte >> 4];
    hex += "0123456789abcdef"[byte & 0x0F];
  }
  // The closing "}]" is part of what is looked for, so the file with this digest must also be the
  // last in its image's list.
  EXPECT_NE(json.find(R"("sha1":")" + hex + R"(","came_out":"whole"}])"), std::string::npos);
  // The text sought is 21 characters long, and taking that many from the end shows that nothing
  // follows it. The "}]" in front closes the last message and the list of messages.
  EXPECT_EQ(json.substr(json.size() - 21), R"(}],"messages_lost":0})");
}

}  // namespace
}  // namespace d88test

namespace d88test {
namespace {

// Every message the tool has, its Shift_JIS decoded as the page shows it, its name and numbers in
// their places; and bytes the messages do not use read as U+FFFD rather than as guesses.
TEST(MessageText, EveryMessageReadsAsItsText) {
  // One message and the text it must give. Numbers are listed in the order the text shows them. A
  // status is shown as two hexadecimal digits, so 0xA0 reads "A0" and 0x01 reads "01".
  struct Case {
    const char* format;
    const char* name;
    extract::PrintNumbers numbers;
    const char* text;
    // Comes last and has a default because only the rows for a system error known by name, such as
    // EIO, need it.
    const char* word = "";  // what "%w" stands for
  };
  // A message added to the tool needs a row here, above all if it brings in a new character: the
  // last rows show that a valid two-byte kanji no message uses reads as a single U+FFFD for both
  // bytes, just as a lone lead byte does.
  const Case cases[] = {
      {extract::kUsageFormat, "d88cut", {}, "Usage: d88cut [d88file]\n"},
      {extract::kVersionFormat, "1.0.0", {}, "d88cut 1.0.0\n"},
      {extract::kCannotOpen, "", {}, "ファイルをオープンできません.\n"},
      {extract::kDiskARecognised, "", {}, "Disk A を認識しました.\n"},
      {extract::kDiskBRecognised, "", {}, "Disk B を認識しました.\n"},
      {extract::kUserDiskRecognised, "", {}, "User Disk を認識しました.\n"},
      {extract::kCuttingFormat, "MA000", {}, "cutting ... MA000\n"},
      {extract::kShortReadFormat,
       "OPMPRG",
       {7168, 1024},
       "OPMPRG は 7168 バイト中 1024 バイトしか読めませんでした.\n"},
      {extract::kCannotWriteFormat, "MA000", {}, "MA000 を書き込めませんでした.\n"},
      {extract::kLeftBehindFormat, ".MA000.d88cut-1", {}, ".MA000.d88cut-1 が残りました.\n"},
      {extract::kCannotRead, "", {}, "ファイルを読み込めませんでした.\n"},
      {extract::kSectorIdCrcErrorFormat,
       "MA000",
       {1, 0, 3, 0xA0},
       "MA000 のセクタ C 1 H 0 R 3 は ID の CRC エラーです (状態 A0).\n"},
      {extract::kSectorDataCrcErrorFormat,
       "MA000",
       {1, 0, 3, 0xB0},
       "MA000 のセクタ C 1 H 0 R 3 はデータの CRC エラーです (状態 B0).\n"},
      {extract::kSectorNoAddressMarkFormat,
       "MA000",
       {1, 0, 3, 0xE0},
       "MA000 のセクタ C 1 H 0 R 3 はアドレスマークがありません (状態 E0).\n"},
      {extract::kSectorNoDataMarkFormat,
       "MA000",
       {1, 0, 3, 0xF0},
       "MA000 のセクタ C 1 H 0 R 3 はデータマークがありません (状態 F0).\n"},
      {extract::kSectorErrorFormat,
       "MA000",
       {1, 0, 3, 0x01},
       "MA000 のセクタ C 1 H 0 R 3 は読み取りエラーです (状態 01).\n"},
      {extract::kSectorDeletedFormat,
       "MA000",
       {1, 0, 3},
       "MA000 のセクタ C 1 H 0 R 3 は削除データです.\n"},
      {extract::kSectorDifferingCopyFormat,
       "MA000",
       {1, 0, 3},
       "MA000 のセクタ C 1 H 0 R 3 には同じ ID で内容の違う記録があります. "
       "最初の記録を使いました.\n"},
      {extract::kImageCutShortFormat,
       "",
       {2, 348848, 1000},
       "イメージ 2 は 348848 バイトのはずですが, 1000 バイトしかありません.\n"},
      {extract::kNoKnownDiskFormat,
       "",
       {3},
       "知っているディスクはありませんでした (調べたイメージ 3 個).\n"},
      {extract::kNotD88File,
       "",
       {},
       "D88 ファイルではありません (先頭に D88 のイメージのヘッダーがありません).\n"},
      {extract::kOutputFolderFormat,
       "C:\\ソーサリアン",
       {},
       "書き出し先のフォルダー / Output folder: C:\\ソーサリアン\n"},
      {extract::kPressEnterToClose, "", {}, "Enter キーを押すと閉じます / Press Enter to close: "},
      {extract::kNotWrittenAfterReadFailureFormat,
       "MB108",
       {},
       "MB108 はファイルを読み込めなかったので書き込みませんでした.\n"},
      {extract::kOutOfMemory, "", {}, "メモリが足りません.\n"},
      {extract::kCannotWriteOutput, "", {}, "標準出力に書き込めませんでした.\n"},
      {extract::kOpenMissingFormat, "a.d88", {}, "a.d88 というファイルはありません.\n"},
      {extract::kFolderFormat, "a.d88", {}, "a.d88 はフォルダーです.\n"},
      {extract::kOpenNoPermissionFormat, "a.d88", {}, "a.d88 を読む権限がありません.\n"},
      {extract::kNameTooLongFormat, "a.d88", {}, "a.d88 は名前が長すぎます.\n"},
      {extract::kOpenTooLongFormat,
       "-",
       {268435456},
       "- は 268435456 バイトを超えるので読めません.\n"},
      {extract::kOpenSystemErrorFormat,
       "a.d88",
       {},
       "a.d88 を開けませんでした (システムのエラー EIO).\n",
       "EIO"},
      {extract::kOpenSystemErrorNumberFormat,
       "a.d88",
       {4095},
       "a.d88 を開けませんでした (システムのエラー番号 4095).\n"},
      {extract::kWriteMissingFormat, "MA000", {}, "MA000 を置くフォルダーがありません.\n"},
      {extract::kWriteFifoFormat, "MA000", {}, "MA000 は FIFO です.\n"},
      {extract::kWriteSocketFormat, "MA000", {}, "MA000 はソケットです.\n"},
      {extract::kWriteDeviceFormat, "MA000", {}, "MA000 はデバイスです.\n"},
      {extract::kWriteTheD88FileFormat,
       "MA000",
       {},
       "MA000 は読んでいる D88 ファイルそのものです.\n"},
      {extract::kWriteReadOnlyFormat, "MA000", {}, "MA000 は読み取り専用です.\n"},
      {extract::kWriteReadOnlyFileSystemFormat,
       "MA000",
       {},
       "MA000 は読み取り専用のファイルシステムにあります.\n"},
      {extract::kWriteNoSpaceFormat, "MA000", {}, "MA000 を書くディスクに空きがありません.\n"},
      {extract::kWriteFileTooLargeFormat,
       "MA000",
       {},
       "MA000 はファイルの大きさの上限を超えます.\n"},
      {extract::kWriteNoPermissionFormat, "MA000", {}, "MA000 を書く権限がありません.\n"},
      {extract::kWriteSystemErrorFormat,
       "MA000",
       {},
       "MA000 を書けませんでした (システムのエラー EXDEV).\n",
       "EXDEV"},
      {extract::kWriteSystemErrorNumberFormat,
       "MA000",
       {4095},
       "MA000 を書けませんでした (システムのエラー番号 4095).\n"},
      {extract::kSectorMissingFormat,
       "MA004",
       {34, 1, 5},
       "MA004 はセクタ C 34 H 1 R 5 がないので, そこで終わりました.\n"},
      {extract::kSectorShortFormat,
       "MA004",
       {34, 1, 5, 100},
       "MA004 はセクタ C 34 H 1 R 5 のデータが 100 バイトしかないので, そこで終わりました.\n"},
      {extract::kImagesPastLimitFormat,
       "",
       {64, 61440},
       "ファイルはイメージ 64 個の後も続いていますが, 先頭から 61440 "
       "バイトより後は読みませんでした.\n"},
      {extract::kHelpFormat,
       "d88cut",
       {},
       "d88cut: D88 ファイルの中の Disk A, Disk B, User Disk をラベルで認識し, Disk A と Disk B の"
       "ファイルを今のフォルダーに切り出します.\nUsage: d88cut [d88file]\n説明書: man d88cut と "
       "man -L ja d88cut (Windows では d88cut.txt と d88cut.ja.txt), README.md, README.ja.md.\n"},
      // Half-width katakana; a kanji no message uses; a lead byte with no trail byte.
      {"\xB1\xDF %s \x88\x9F\x83", "x", {}, "ｱﾟ x \uFFFD\uFFFD"},
      // A byte no Shift_JIS character starts with.
      {"\x80\xA0\xFD", "", {}, "\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The stream and the key are arbitrary and the list of fields is empty: the text must come
    // from the format, the name, the numbers and the word alone.
    extract::MessageEntry entry{
        extract::MessageStream::kError, "k", c.format, c.name, c.numbers, {}};
    // Set on its own because the braces above end with the list of fields.
    entry.word = c.word;
    EXPECT_EQ(web::MessageText(entry), c.text);
  }
}

// A name is its bytes where they are well-formed UTF-8, and U+FFFD for each byte that is not.
TEST(MessageText, ANameKeepsOnlyWellFormedUtf8) {
  // The bytes are a C string, so a NUL cannot be part of a case.
  struct Case {
    const char* what;
    const char* bytes;
    const char* text;
  };
  // Each byte of a bad sequence counts by itself: the four of F4 90 80 80 give four U+FFFD, yet in
  // 83 74 the second byte is a plain "t" and stays. Where a B follows an escape the literal is
  // split, since B is a hexadecimal digit and would be taken into the escape.
  const Case cases[] = {
      {"plain", "MA000", "MA000"},
      {"two, three and four bytes", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80",
       "é"
       "あ"
       "\U0001F600"},
      {"the highest", "\xF4\x8F\xBF\xBF", "\U0010FFFF"},
      {"Shift_JIS", "\x83\x74", "\uFFFDt"},
      {"overlong", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"overlong in three", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
      {"overlong in four", "\xF0\x8F\xBF\xBF", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short", "A\xE3\x81", "A\uFFFD\uFFFD"},
      {"a continuation alone",
       "\x80"
       "B",
       "\uFFFD"
       "B"},
      {"a lead byte of five", "\xF8\x88\x80\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    // The trace uses the description, as the bytes themselves may not be printable.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(web::ValidUtf8(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace d88test
