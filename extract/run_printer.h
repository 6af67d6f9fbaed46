// The console's messages of a run, each said from the run's account at the moment the run
// reaches it (a file's lines as it is cut, not at the end), and each kept in the account as it
// is said.
#ifndef D88CUT_EXTRACT_RUN_PRINTER_H_
#define D88CUT_EXTRACT_RUN_PRINTER_H_

#include "extract/console.h"
#include "extract/run_account.h"

namespace extract {

class RunPrinter {
 public:
  // Says what `account` holds on `console`, and keeps each message said in the account.
  RunPrinter(Console& console, RunAccount& account) : console_(console), account_(account) {}

  void Usage(const char* program);
  // The D88 file at `path` could not be opened: that, and why.
  void NotOpened(const char* path);
  // A path that cannot be opened and asks for the version: the version, alone.
  void Version(const char* version);
  // A path that cannot be opened and asks for help: what the tool does, its usage line with the
  // program's name, where its manual is.
  void Help(const char* program);
  // The failures of the D88 file that the account holds and that have not been said: each once
  // a run, however many look-ups it spoils.
  void Failures();
  // The image has been selected: whether the file ends inside it (not said of a file that cannot
  // be a D88 file, whose disk sizes are whatever its bytes spell).
  void ImageSelected(const ImageAccount& image);
  // The image was recognised as the disk its account names.
  void Recognised(const ImageAccount& image);
  // The file's sectors have been read: the cutting line, the run's failures, what the dump says
  // of each sector that went into the file, and why it is not written, when it is not.
  void FileRead(const FileAccount& file);
  // The file's write has been tried: whether it came out short, and whether it was written.
  void FileWritten(const FileAccount& file);
  // The run's end: failures not said yet, images past the most the tool reads, and a file that
  // holds no disk the tool knows, or that is no D88 file at all.
  void End();

 private:
  // Once for each sector whose bytes went into the file, what the dump says of it.
  void SaySectors(const FileAccount& file);
  // Where a file cut short stopped: the sector that is missing, or whose record is short.
  void SayStop(const FileAccount& file);
  // Why the file `name` could not be opened (`opening`) or written: under `key` in words of the
  // cause's own, or under a key of the system's error.
  void SayCause(const char* key, const char* name, const FailureCause& cause, bool opening);
  // Writes the message and keeps it in the account; one that memory leaves no room to keep is
  // said all the same, and counted as lost from the account.
  void Say(MessageStream stream, const char* key, const char* format, const char* name = "",
           const PrintNumbers& numbers = {}, const MessageFields& fields = {},
           const char* word = "");
  void Lost();

  Console& console_;
  RunAccount& account_;
  bool read_failure_said_ = false;
  bool memory_failure_said_ = false;
};

}  // namespace extract

#endif  // D88CUT_EXTRACT_RUN_PRINTER_H_
