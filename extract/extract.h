// The extraction run: recognises each disk image of a D88 file by its label and cuts the files
// of the disks it knows into the current directory, saying on the console what it does and
// keeping an account of it (run_account.h).
#ifndef D88CUT_EXTRACT_EXTRACT_H_
#define D88CUT_EXTRACT_EXTRACT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "extract/catalogue.h"
#include "extract/console.h"
#include "extract/messages.h"
#include "extract/run_account.h"
#include "extract/run_printer.h"
#include "extract/sha1.h"
#include "platform/memory.h"

namespace extract {

// One run's state, all of it: the reader, the buffer every cut is read into, the account and
// what the console has been told. Each run is an object of its own; the reader's file closes with
// it.
class Run {
 public:
  // With `describe_tracks`, each image's account lists the records of every track (the web
  // page's map).
  // With `version_answer`, a path that cannot be opened is answered with that version on standard
  // output instead of the message that it cannot be opened, and the run ends as a success: how
  // the command line answers --version. With `help_answer`, it is answered so with a short help:
  // how the command line answers --help.
  // Its messages go to `console`.
  explicit Run(Console& console, bool describe_tracks = false, const char* version_answer = nullptr,
               bool help_answer = false)
      : describe_tracks_(describe_tracks),
        version_answer_(version_answer),
        help_answer_(help_answer),
        printer_(console, account_) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The whole run on the command-line words, program name first. The path is bytes on POSIX
  // systems and UTF-8 on Windows.
  const RunAccount& Extract(int argc, const char* const argv[]);

  // The steps of a run, for a test to take one at a time. Opens the D88 file; false, said on the
  // console with its cause, when it cannot be opened.
  bool Open(const char* path);
  // Makes image `index` current and starts its account; says whether the file ends inside it.
  void SelectImage(int index);
  // Reads skip + length bytes of consecutive sectors from extent's first sector (C = slot / 2,
  // H = slot % 2, N 1) of the current image and writes the last `length` of them to the file
  // `name` (see output_file.h). A cut that ends short at a missing or short sector writes the
  // bytes that were read; one that a failed read or memory made short writes nothing. Each is
  // said as it happens. The account of the file, made by this cut alone and kept in the image's.
  const FileAccount& CutFile(const char* name, const Extent& extent, int skip = 0);
  // The image's account is complete: it joins the run's.
  void FinishImage();

  const RunAccount& Account() const { return account_; }

 private:
  // Memory ran out for the account itself, or for the buffer.
  void AccountFailed();
  // A failure that a call of the reader answered with, into the account; returns the outcome.
  d88::Outcome RecordFailure(d88::Outcome outcome);
  // A cut's parts of its file's account: what the read got, and what the write did.
  struct CutRead {
    int kept = 0;
    StopReason stop = StopReason::kNone;
    std::vector<SectorUse> sectors;
  };
  struct CutWrite {
    WriteOutcome write = WriteOutcome::kWritten;
    bool left_behind = false;
    std::string left_behind_name;
    std::optional<Sha1Digest> sha1;
    FailureCause cause;
  };
  CutRead ReadCut(const Extent& extent, int skip);
  CutWrite WriteCut(const char* name, int skip, int kept);
  // The file's account into the image's; where memory leaves no room there, Unkept.
  const FileAccount& Keep(FileAccount&& file);
  // Into the run's one place for a file the image's account does not hold (refused, or with no
  // room), which holds only the latest, whole.
  const FileAccount& Unkept(FileAccount&& file);
  // The reader's calls whose outcomes go into the account.
  bool SelectInReader(int index);
  int ReadLabel(int* size);
  bool Found(int slot, TrackRecord& record);
  const DiskKind* Recognise(int label_bytes) const;
  bool CanBeD88File();
  void DescribeTracks();

  bool describe_tracks_;
  const char* version_answer_;
  bool help_answer_;
  const char* program_ = kDefaultProgramName;  // as the help's usage line names it
  d88::D88Image reader_;
  std::unique_ptr<std::uint8_t, platform::BufferRelease> buffer_;
  RunAccount account_;
  ImageAccount image_;
  FileAccount unkept_;  // the latest file the image's account had no room for
  RunPrinter printer_;
};

// The program name a run's usage line names: the first word, or the tool's own name.
const char* ProgramName(int argc, const char* const argv[]);

// The command line's run on its words (see Run::Extract), saying on `console` what it does; returns
// its exit status. Reads only what its cuts need. A path that cannot be opened is answered with the
// version for --version and -V, with a short help for --help and -h, and with the usage line too
// for another word that reads as an option (command_line.h).
int ExtractionRun(Console& console, int argc, const char* const argv[]);

// The run on the process's own command line, as main has it. On Windows the words are taken
// from the wide command line and passed on as UTF-8, so that a name outside the system's code
// page reaches the file system whole. The standard streams are made sure of first and closed
// last: a completed run whose messages could not all be written ends with kExitIncomplete.
int RunCommandLine(int argc, char* argv[]);

}  // namespace extract

#endif  // D88CUT_EXTRACT_EXTRACT_H_
