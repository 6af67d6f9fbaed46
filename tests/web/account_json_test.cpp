// The web page's JSON of a run's account (web/account_json.cpp): the names and values page.js
// reads, checked here natively since the page's own tests need a browser.
#include "web/account_json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "d88_writer.h"
#include "extract/extract.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// One image of each byte string, one file stopped at a sector (deleted by its status, not its
// mark), one track with a later copy, names that need escapes: the whole text, every field in its
// place.
TEST(AccountJson, NamesEveryFieldOfTheAccount) {
  extract::RunAccount account;
  account.opened = true;
  extract::ImageAccount image;
  image.index = 0;
  image.name = {'A', '"', '\\', '\x01', '\x83'};
  image.media_type = 0x20;
  image.kind = &extract::kDiskKinds[1];
  image.disk_size = 1000;
  image.held = 900;
  image.label = {0, 0, 0, 17, 1, true, 256, true, {}};
  extract::FileAccount file;
  file.name = "MB\"\\1";
  file.extent = {59, 2, 512};
  file.length = 512;
  file.kept = 256;
  file.stop = extract::StopReason::kShort;
  file.sectors = {{59, 29, 1, 2, 1, true, 256, true, {0xB0, 0, false}},
                  {59, 29, 1, 3, 1, true, 100, false, {0x10, 0, true}}};
  file.write = extract::WriteOutcome::kWritten;
  image.files.push_back(file);
  image.tracks.push_back({59, {{29, 1, 2, 1, {0xB0, 0, false}, false}, {29, 1, 2, 1, {}, true}}});
  account.images.push_back(image);
  extract::ImageAccount unknown;
  unknown.index = 1;
  unknown.media_type = -1;
  account.images.push_back(unknown);

  const std::string kinds =
      R"("kinds":[{"name":"Disk A","recognised":[68,105,115,107,32,65,32,130,240,148,70,142,175,)"
      R"(130,181,130,220,130,181,130,189,46,10]},{"name":"Disk B","recognised":[68,105,115,107,)"
      R"(32,66,32,130,240,148,70,142,175,130,181,130,220,130,181,130,189,46,10]},{"name":)"
      R"("User Disk","recognised":[85,115,101,114,32,68,105,115,107,32,130,240,148,70,142,175,)"
      R"(130,181,130,220,130,181,130,189,46,10]}])";
  const std::string expected =
      R"({"status":2,"opened":true,"notD88":false,"readFailed":false,"outOfMemory":false,)" +
      kinds +
      R"(,"images":[{"index":0,"name":[65,34,92,1,131],"media":32,"kind":"Disk B",)"
      R"("diskSize":1000,"held":900,"label":{"slot":0,"c":0,"h":0,"r":17,"n":1,"found":true},)"
      R"("files":[{"name":"MB\"\\1","first":{"slot":59,"c":29,"h":1,"r":2,"n":1},"length":512,)"
      R"("kept":256,"stop":{"reason":"short","slot":59,"c":29,"h":1,"r":3,"n":1},"sectors":[)"
      R"({"slot":59,"c":29,"h":1,"r":2,"n":1,"found":true,"status":176,"deleted":false,)"
      R"("differingCopy":false},{"slot":59,"c":29,"h":1,"r":3,"n":1,"found":true,"status":16,)"
      R"("deleted":true,"differingCopy":true}],"write":"written","leftBehind":null}],"tracks":[{"slot":59,)"
      R"("records":[{"c":29,"h":1,"r":2,"n":1,"status":176,"deleted":false,)"
      R"("differingCopy":false,"laterCopy":false},{"c":29,"h":1,"r":2,"n":1,"status":0,)"
      R"("deleted":false,"differingCopy":false,"laterCopy":true}]}]},{"index":1,"name":[],)"
      R"("media":-1,"kind":null,"diskSize":0,"held":0,"label":{"slot":0,"c":0,"h":0,"r":0,)"
      R"("n":0,"found":false},"files":[],"tracks":[]}]})";
  EXPECT_EQ(web::AccountJson(account), expected);
}

// Each way a file can stop and each outcome of its write, by the names page.js knows them; a
// cut that stopped before any look-up stops at its first sector; a control byte in a name is
// escaped.
TEST(AccountJson, NamesEveryStopAndWrite) {
  struct Case {
    extract::StopReason stop;
    extract::WriteOutcome write;
    const char* text;
    const char* left = nullptr;  // what the write left under a hidden name
  };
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
    file.extent = {9, 1, 256};
    file.stop = c.stop;
    file.write = c.write;
    file.left_behind = c.left != nullptr;
    file.left_behind_name = c.left != nullptr ? c.left : "";
    image.files.push_back(file);
    account.images.push_back(image);
    const std::string json = web::AccountJson(account);
    EXPECT_NE(json.find(R"("name":"O\u000aK")"), std::string::npos) << json;
    EXPECT_NE(json.find(c.text), std::string::npos) << json;
  }
}

// A run's own account, tracks described, as the page gets it: the run's failures and the disk
// it found, by name.
TEST(AccountJson, ComesFromTheRun) {
  const TempDir dir;
  WriteFile(dir / "disk.d88", LabelledDisk(kDiskBLabel).Build());
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  const char* const argv[] = {"d88cut", "disk.d88", nullptr};
  extract::Console console;
  extract::Run run(console, true);
  testing::internal::CaptureStdout();
  const std::string json = web::AccountJson(run.Extract(2, argv));
  testing::internal::GetCapturedStdout();
  fs::current_path(saved);
  EXPECT_EQ(json.find(R"({"status":0,"opened":true,"notD88":false,"readFailed":false,)"
                      R"("outOfMemory":false,"kinds":[)"),
            0U);
  EXPECT_NE(json.find(R"("kind":"Disk B")"), std::string::npos);
  EXPECT_NE(json.find(R"({"name":"MB108","first":{"slot":61,"c":30,"h":1,"r":9,"n":1},)"
                      R"("length":1280,"kept":1280,"stop":null,)"),
            std::string::npos);
  EXPECT_NE(json.find(R"("tracks":[{"slot":0,"records":[{"c":0,"h":0,"r":1,"n":1,)"),
            std::string::npos);
}

}  // namespace
}  // namespace d88test
