// End-to-end runs that only POSIX systems can set up: a terminal for each stream and its locale,
// closed standard streams, a pipe up to its bound, a full device and a file size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "end_to_end_fixture.h"
#include "expected_messages.h"
#include "test_util.h"
#include "tool_command.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// MB100 of the short Disk B: it reads nothing, and stops at its first sector, which is missing.
const char kShortMB100Text[] =
    "MB100 は 256 バイト中 0 バイトしか読めませんでした.\n"
    "MB100 はセクタ C 29 H 1 R 1 がないので, そこで終わりました.\n";
std::string ShortMB100() {
  return ShortRead("MB100", 256, 0) + StoppedAtMissing("MB100", 29, 1, 1);
}

// A stream whose read fails after it has given its bytes (a terminal that hangs up gives EIO):
// the tool cuts what came, says once that a read failed, however many look-ups come short
// after it, and ends with status 2.
TEST_F(EndToEnd, AStreamThatFailsIsCutAsFarAsItCame) {
  RunOptions options;
  options.input = Input::kTerminal;
  options.input_bytes = Concat({LabelOnly(kUserDiskLabel), LabelOnly(kDiskBLabel)});
  const RunResult run = RunTool({"/dev/stdin"}, dir_.path(), options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, kUserDisk + kDiskB + Cutting(kDiskBFiles));
  std::string err = kCannotRead;
  for (const ExpectedFile& file : kDiskBFiles) {
    const Span& first = file.spans.front();
    err += ShortRead(file.name, static_cast<int>(Contents(file).size()), 0) +
           StoppedAtMissing(file.name, first.slot >> 1, first.slot & 1, first.first);
  }
  EXPECT_EQ(run.err, err);
}

// With a standard stream closed (a daemon's, a script's `<&-`, `>&-`, `2>&-`) the null device
// takes its place before the D88 file is opened: a run is an ordinary one, and the stream, named
// as the D88 file (/dev/fd/N), is the empty null device, where it would be no file at all. The
// message a closed standard error cannot take makes that run status 2.
TEST_F(EndToEnd, AClosedStandardStreamIsTheNullDevice) {
  RunOptions options;
  options.input = Input::kClosed;
  const RunResult run = RunOn(LabelledDisk(kDiskALabel).Build(), options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kDiskA + Cutting(kDiskAFiles));
  EXPECT_EQ(run.err, "");
  ExpectFiles(kDiskAFiles);

  if (!fs::exists("/dev/fd/0")) {
    GTEST_SKIP() << "no /dev/fd";
  }
  struct Case {
    const char* path;
    Input input;
    Output out;
    Output err;
    int status;
  };
  const Case cases[] = {
      {"/dev/fd/0", Input::kClosed, Output::kFile, Output::kFile, 0},
      {"/dev/fd/1", Input::kNull, Output::kClosed, Output::kFile, 0},
      {"/dev/fd/2", Input::kNull, Output::kFile, Output::kClosed, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TempDir empty;
    RunOptions closed;
    closed.input = c.input;
    closed.out = c.out;
    closed.err = c.err;
    const RunResult named = RunTool({c.path}, empty.path(), closed);
    EXPECT_EQ(named.status, c.status);
    if (c.out == Output::kFile) {
      EXPECT_EQ(named.out, "");
    }
    if (c.err == Output::kFile) {
      EXPECT_EQ(named.err, NotD88File());  // the null device is empty
    }
    EXPECT_TRUE(ListDir(empty.path()).empty());
  }
}

// With no standard stream at all the null device stands in for each before any file is opened:
// every file is cut whole, the D88 file is untouched, and the messages that reached no one make
// the run a failure.
TEST_F(EndToEnd, WithoutAnyStandardStreamTheFilesAreCutAndTheLossCounts) {
  RunOptions options;
  options.input = Input::kClosed;
  options.out = Output::kClosed;
  options.err = Output::kClosed;
  const Bytes disk = LabelledDisk(kDiskALabel).Build();
  const RunResult run = RunOn(disk, options);
  EXPECT_EQ(run.status, 2);
  ExpectFiles(kDiskAFiles);
  EXPECT_TRUE(SameBytes(disk, ReadFile(dir_ / kDiskFile)));
}

// A pipe may hold at most 256 MiB; a longer one is refused before anything is written.
TEST_F(EndToEnd, APipeIsReadUpTo256MiB) {
  constexpr std::size_t kBound = std::size_t{256} * 1024 * 1024;
  RunOptions options;
  options.input = Input::kPipe;
  options.input_bytes = LabelledDisk(kDiskALabel).Build();
  options.input_bytes.resize(kBound);  // zeros after the image: no further image
  const RunResult at_bound = RunTool({"/dev/stdin"}, dir_.path(), options);
  EXPECT_EQ(at_bound.status, 0);
  EXPECT_EQ(at_bound.out, kDiskA + Cutting(kDiskAFiles));
  EXPECT_EQ(ListDir(dir_.path()).size(), kDiskAFiles.size());

  TempDir beyond_dir;
  options.input_bytes.push_back(0);
  const RunResult beyond = RunTool({"/dev/stdin"}, beyond_dir.path(), options);
  EXPECT_EQ(beyond.status, 1);
  EXPECT_EQ(beyond.out, "");
  EXPECT_EQ(beyond.err, kCannotOpen + TooLongToRead("/dev/stdin", std::int64_t{256} * 1024 * 1024));
  EXPECT_TRUE(ListDir(beyond_dir.path()).empty());
}

// A failed read is not the end of the file. Linux's /proc/self/mem opens, and fails every read
// at offset 0 with EIO.
TEST_F(EndToEnd, AFailedReadIsReportedOnce) {
  if (!fs::exists("/proc/self/mem")) {
    GTEST_SKIP() << "no /proc/self/mem";
  }
  const RunResult run = RunTool({"/proc/self/mem"}, dir_.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kCannotRead);
  EXPECT_TRUE(ListDir(dir_.path()).empty());
}

// A person at a terminal reads the messages in the locale's character set; a pipe or a file
// still gets the Shift_JIS bytes. Each stream is decided on its own. A terminal ends lines in
// CR LF.
class OnATerminal : public EndToEnd {
 protected:
  void SetUp() override {
    converts_ = CanConvertForUtf8();
    // Under an emulator the target's C library may lack the locale or the converter (the
    // cross libraries bring no gconv modules); the tool then writes the bytes, as it says.
    ASSERT_TRUE(converts_ || kEmulator[0][0] != '\0')
        << "no C.UTF-8 locale or no CP932 converter on this host";
  }
  static bool CanConvertForUtf8() {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    bool can = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    if (can) {
      const iconv_t converter = iconv_open(nl_langinfo(CODESET), "CP932");
      can = converter != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
      if (can) {
        iconv_close(converter);
      }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return can;
  }
  // What a UTF-8 terminal shows of `utf8`, whose Shift_JIS bytes are `bytes`.
  std::string Shown(const std::string& utf8, const std::string& bytes) const {
    return TerminalLines(converts_ ? utf8 : bytes);
  }

  static std::string TerminalLines(const std::string& text) {
    std::string out;
    for (char ch : text) {
      out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    }
    return out;
  }
  static RunOptions Terminal(bool stdout_terminal, const char* locale) {
    RunOptions options;
    options.out = stdout_terminal ? Output::kTerminal : Output::kFile;
    options.err = stdout_terminal ? Output::kFile : Output::kTerminal;
    options.environment = {std::string("LC_ALL=") + locale};
    return options;
  }
  // Disk B with MB100 missing: a message on each stream.
  static Bytes ShortDiskB() {
    Image disk = LabelledDisk(kDiskBLabel);
    disk.tracks[59].erase(disk.tracks[59].begin());
    return disk.Build();
  }
  static std::string CuttingB() { return Cutting(kDiskBFiles); }

  bool converts_ = false;
};

TEST_F(OnATerminal, StandardOutputReadsAsUtf8) {
  const RunResult run = RunOn(ShortDiskB(), Terminal(true, "C.UTF-8"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, Shown("Disk B を認識しました.\n" + CuttingB(), kDiskB + CuttingB()));
  EXPECT_EQ(run.err, ShortMB100());
}

TEST_F(OnATerminal, StandardErrorReadsAsUtf8) {
  const RunResult run = RunOn(ShortDiskB(), Terminal(false, "C.UTF-8"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, kDiskB + CuttingB());
  EXPECT_EQ(run.err, Shown(kShortMB100Text, ShortMB100()));

  const RunResult missing = RunTool({"missing.d88"}, dir_.path(), Terminal(false, "C.UTF-8"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, Shown("ファイルをオープンできません.\n"
                               "missing.d88 というファイルはありません.\n",
                               kCannotOpen + NoSuchFile("missing.d88")));
  const RunResult usage = RunTool({}, dir_.path(), Terminal(false, "C.UTF-8"));
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.err, TerminalLines("Usage: " + ToolPath() + " [d88file]\n"));
}

// Pipes get the Shift_JIS bytes in a UTF-8 locale too: only a terminal is written as text.
TEST_F(OnATerminal, PipesGetTheBytesInAUtf8Locale) {
  RunOptions options;
  options.out = Output::kPipe;
  options.err = Output::kPipe;
  options.environment = {"LC_ALL=C.UTF-8"};
  const RunResult run = RunOn(ShortDiskB(), options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, kDiskB + CuttingB());
  EXPECT_EQ(run.err, ShortMB100());
}

// The messages about the dump's health, as a person reads them.
TEST_F(OnATerminal, HealthMessagesReadAsUtf8) {
  Image disk = LabelledDisk(kDiskBLabel);
  disk.tracks[59][0].status = 0xA0;
  disk.tracks[59][1].status = 0xB0;
  disk.tracks[59][2].status = 0xE0;
  disk.tracks[59][3].status = 0xF0;
  disk.tracks[59][4].status = 0x07;
  disk.tracks[59][5].deleted_mark = 0x10;
  disk.tracks[59].push_back(disk.tracks[59][6]);
  disk.tracks[59].back().data[0] ^= 1;
  Bytes d88 = Concat({disk, StandardDisk()});
  d88.resize(d88.size() - 1);
  const RunResult run = RunOn(d88, Terminal(false, "C.UTF-8"));
  EXPECT_EQ(run.status, 2);
  const std::int64_t whole = static_cast<std::int64_t>(StandardDisk().Build().size());
  const std::string size = std::to_string(whole);
  const std::string held = std::to_string(whole - 1);
  EXPECT_EQ(
      run.err,
      Shown("MB100 のセクタ C 29 H 1 R 1 は ID の CRC エラーです (状態 A0).\n"
            "MB101 のセクタ C 29 H 1 R 2 はデータの CRC エラーです (状態 B0).\n"
            "MB101 のセクタ C 29 H 1 R 3 はアドレスマークがありません (状態 E0).\n"
            "MB101 のセクタ C 29 H 1 R 4 はデータマークがありません (状態 F0).\n"
            "MB102 のセクタ C 29 H 1 R 5 は読み取りエラーです (状態 07).\n"
            "MB102 のセクタ C 29 H 1 R 6 は削除データです.\n"
            "MB102 のセクタ C 29 H 1 R 7 には同じ ID で内容の違う記録があります. "
            "最初の記録を使いました.\n"
            "イメージ 2 は " +
                size + " バイトのはずですが, " + held + " バイトしかありません.\n",
            SectorReadError("MB100", 29, 1, 1, 0xA0) + SectorReadError("MB101", 29, 1, 2, 0xB0) +
                SectorReadError("MB101", 29, 1, 3, 0xE0) +
                SectorReadError("MB101", 29, 1, 4, 0xF0) +
                SectorReadError("MB102", 29, 1, 5, 0x07) + SectorDeleted("MB102", 29, 1, 6) +
                SectorDifferingCopy("MB102", 29, 1, 7) + ImageCutShort(2, whole, whole - 1)));
  const RunResult unknown = RunOn(StandardDisk().Build(), Terminal(false, "C.UTF-8"));
  EXPECT_EQ(unknown.status, 0);
  EXPECT_EQ(unknown.err,
            Shown("知っているディスクはありませんでした (調べたイメージ 1 個).\n", NoKnownDisk(1)));
  const RunResult not_d88 = RunOn(Bytes(), Terminal(false, "C.UTF-8"));
  EXPECT_EQ(not_d88.status, 0);
  EXPECT_EQ(not_d88.err,
            Shown("D88 ファイルではありません (先頭に D88 のイメージのヘッダーがありません).\n",
                  NotD88File()));
}

// The C and POSIX locales, which ssh sessions and containers leave, say nothing of the terminal,
// nor does a locale that is not installed (the C library then stays in C): the terminal is taken
// to be UTF-8. A pipe in the same locale still gets the bytes.
TEST_F(OnATerminal, TheCLocaleIsTakenForUtf8) {
  for (const char* locale : {"C", "POSIX", "xx_XX.UTF-8"}) {
    SCOPED_TRACE(locale);
    const RunResult out = RunOn(ShortDiskB(), Terminal(true, locale));
    EXPECT_EQ(out.out, Shown("Disk B を認識しました.\n" + CuttingB(), kDiskB + CuttingB()));
    const RunResult err = RunOn(ShortDiskB(), Terminal(false, locale));
    EXPECT_EQ(err.err, Shown(kShortMB100Text, ShortMB100()));
    RunOptions piped;
    piped.out = Output::kPipe;
    piped.err = Output::kPipe;
    piped.environment = {std::string("LC_ALL=") + locale};
    const RunResult pipe = RunOn(ShortDiskB(), piped);
    EXPECT_EQ(pipe.out, kDiskB + CuttingB());
    EXPECT_EQ(pipe.err, ShortMB100());
  }
}

// A character set that cannot hold Japanese gets the bytes, as a pipe does: ISO-8859-1, and one
// the C library has no converter to, as a system without iconv's modules has for most sets (here
// ASCII's character map under a name of its own). Each is a locale made for the test where the C
// library is told to look (LOCPATH).
TEST_F(OnATerminal, ALocaleWithoutJapaneseGetsTheBytes) {
  const TempDir locales;
  const std::string at = locales.path().string();
  const std::string own_map = "'" + at + "/no-converter'";
  const std::string make_own_map =
      "zcat /usr/share/i18n/charmaps/ANSI_X3.4-1968.gz 2>/dev/null | sed 's/^<code_set_name> "
      ".*/<code_set_name> D88CUT-NO-CONVERTER/' >" +
      own_map;
  struct Case {
    const char* locale;
    std::string charmap;
  };
  std::string unmade;
  for (const Case& c : {Case{"en_US.ISO-8859-1", "ISO-8859-1"}, Case{"zz_ZZ", own_map}}) {
    SCOPED_TRACE(c.locale);
    std::string command = make_own_map;
    command += " && localedef -i en_US -f " + c.charmap;
    command += " '" + at + "/" + c.locale + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      unmade += " ";
      unmade += c.locale;
      continue;
    }
    RunOptions out = Terminal(true, c.locale);
    out.environment.push_back("LOCPATH=" + at);
    EXPECT_EQ(RunOn(ShortDiskB(), out).out, TerminalLines(kDiskB + CuttingB()));
    RunOptions err = Terminal(false, c.locale);
    err.environment.push_back("LOCPATH=" + at);
    EXPECT_EQ(RunOn(ShortDiskB(), err).err, TerminalLines(ShortMB100()));
  }
  if (!unmade.empty()) {
    GTEST_SKIP() << "localedef cannot make these locales here:" << unmade;
  }
}

// Memory that runs out while a message for the terminal is put together (its text expanded and
// converted) loses no message without a name or a number: that one goes out as its own bytes,
// as it would to a pipe, and the run is no worse for it. Both streams on the terminal, each
// allocation of a run that cuts Disk B failing once: every line the terminal shows is one the run
// says, as the terminal's text or, the one whose assembly met the failure, as its own bytes; one
// with a name is lost like a failed write and said as such; status 0 exactly when nothing was
// lost or ran out.
TEST_F(OnATerminal, MemoryThatRunsOutForAMessageLosesNoneWithoutAName) {
  struct Line {
    std::string text;   // as the terminal shows it, without the line end
    std::string bytes;  // the message's own bytes, without the line end
    bool named;         // a name is put in: no bytes of its own to fall back on
  };
  const auto line = [this](const std::string& utf8, const std::string& bytes, bool named) {
    const std::string without_end = bytes.substr(0, bytes.size() - 1);
    return Line{converts_ ? utf8 : without_end, without_end, named};
  };
  // The lines of the run, in order, and what memory that ran out may add.
  std::vector<Line> run_lines = {line("Disk B を認識しました.", kDiskB, false)};
  std::vector<Line> cannot_write;
  for (const ExpectedFile& file : kDiskBFiles) {
    const std::string cutting = "cutting ... " + file.name + "\n";
    run_lines.push_back(line(cutting.substr(0, cutting.size() - 1), cutting, true));
    cannot_write.push_back(
        line(file.name + " を書き込めませんでした.", CannotWrite(file.name), true));
  }
  const Line out_of_memory = line("メモリが足りません.", kOutOfMemory, false);
  const Line output_lost = line("標準出力に書き込めませんでした.", kCannotWriteOutput, false);
  std::string clean;
  for (const Line& each : run_lines) {
    clean += each.text + "\r\n";
  }
  const auto shows = [](const Line& expected, const std::string& shown, bool& as_bytes) {
    as_bytes = shown != expected.text && !expected.named && shown == expected.bytes;
    return shown == expected.text || as_bytes;
  };

  const Bytes disk = LabelledDisk(kDiskBLabel).Build();
  RunOptions options;
  options.program = kMemoryHelperFile;
  options.out = Output::kTerminal;
  options.err = Output::kTerminal;
  options.environment = {"LC_ALL=C.UTF-8"};
  int fell_back = 0;  // runs that showed a line as its bytes and lost nothing
  for (int n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    TempDir dir;
    WriteFile(dir / kDiskFile, disk);
    const RunResult run = RunTool({std::to_string(n), "once", kDiskFile}, dir.path(), options);
    if (run.status >= 50) {
      // The run made fewer allocations: it is the ordinary one, and the sweep is done.
      EXPECT_EQ(run.status, 50);
      EXPECT_EQ(run.out, clean);
      break;
    }
    const int status = run.status;
    EXPECT_TRUE(run.out.empty() ||
                (run.out.size() >= 2 && run.out.substr(run.out.size() - 2) == "\r\n"))
        << "a line without its end";
    std::vector<bool> shown(run_lines.size(), false);
    std::size_t next = 0;  // the run's lines come in order
    int as_bytes = 0;
    bool said_out_of_memory = false;
    bool said_output_lost = false;
    bool said_cannot_write = false;
    for (std::size_t at = 0, end = 0; at < run.out.size(); at = end + 2) {
      end = std::min(run.out.find("\r\n", at), run.out.size());
      const std::string text = run.out.substr(at, end - at);
      bool bytes = false;
      bool known = false;
      for (std::size_t i = next; i < run_lines.size() && !known; ++i) {
        known = shows(run_lines[i], text, bytes);
        if (known) {
          shown[i] = true;
          next = i + 1;
        }
      }
      for (const Line& other : cannot_write) {
        if (!known && shows(other, text, bytes)) {
          known = said_cannot_write = true;
        }
      }
      if (!known && shows(out_of_memory, text, bytes)) {
        known = said_out_of_memory = true;
      }
      if (!known && shows(output_lost, text, bytes)) {
        known = said_output_lost = true;
      }
      as_bytes += bytes ? 1 : 0;
      EXPECT_TRUE(known) << "a line the run does not say: " << ::testing::PrintToString(text);
    }
    EXPECT_LE(as_bytes, 1) << "only one message met the failure";
    const std::size_t missing =
        static_cast<std::size_t>(std::count(shown.begin(), shown.end(), false));
    if (said_out_of_memory) {
      // The failure went to the run, not to a message: none is lost to it.
      EXPECT_TRUE(status == 1 || status == 2) << status;
      EXPECT_FALSE(said_output_lost);
      if (status == 1) {
        EXPECT_EQ(run.out, out_of_memory.text + "\r\n") << "the D88 file did not open";
      }
    } else {
      EXPECT_FALSE(said_cannot_write) << "a file not written, and nothing said why";
      EXPECT_LE(missing, 1U);
      if (missing == 0) {
        // Every line got out: nothing to fail the run for.
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(said_output_lost) << "standard output took every line";
        for (const ExpectedFile& file : kDiskBFiles) {
          EXPECT_TRUE(SameBytes(Contents(file), ReadFile(dir / file.name))) << file.name;
        }
        fell_back += as_bytes;
      } else {
        const std::size_t lost =
            static_cast<std::size_t>(std::find(shown.begin(), shown.end(), false) - shown.begin());
        EXPECT_TRUE(run_lines[lost].named) << "a line without a name was lost";
        EXPECT_EQ(status, 2);
        EXPECT_TRUE(said_output_lost) << "a line lost in silence";
      }
    }
  }
  if (converts_) {
    EXPECT_GT(fell_back, 0) << "no run showed a line as its own bytes";
  }
}

// A full disk: the write fails at the device. The device is not removed.
TEST_F(EndToEnd, FullDiskIsReported) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  fs::create_symlink("/dev/full", dir_ / "PSGPRG");
  const RunResult run = RunOn(LabelledDisk(kDiskALabel).Build());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, CannotWrite("PSGPRG") + IsADevice("PSGPRG"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "PSGPRG"));
  EXPECT_TRUE(SameBytes(Contents("OPMPRG"), ReadFile(dir_ / "OPMPRG")));
}

// A file-size limit (ulimit -f) is a failed write like a full disk, never the end of the run: a
// file that could be written only in part is not kept, what the name held before stays, nothing
// is left behind, the rest of the files are tried, and every message is said. A limit of 5 KiB
// makes the larger files fail.
TEST_F(EndToEnd, AFileSizeLimitFailsTheLargerFilesOnly) {
  WriteFile(dir_ / "OPMPRG", ToBytes("an earlier copy"));
  RunOptions options;
  options.file_size_limit = 5 * 1024L;
  const RunResult run = RunOn(LabelledDisk(kDiskALabel).Build(), options);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(CannotWrite("OPMPRG")), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(CannotWrite("MA001")), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(PastTheFileSizeLimit("MA001")), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "OPMPRG"), ToBytes("an earlier copy"));
  EXPECT_FALSE(fs::exists(dir_ / "MA001"));
  EXPECT_TRUE(SameBytes(Contents("MA005"), ReadFile(dir_ / "MA005")));
  for (const ExpectedFile& file : kDiskAFiles) {
    EXPECT_NE(run.out.find(std::string("cutting ... ") + file.name + "\n"), std::string::npos)
        << file.name;
  }
  EXPECT_EQ(LeftBehind(dir_.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace d88test
