// What a handler of the signals (POSIX) or console events (Windows) that end the process must
// reach while an output file is written, so that no new file is left behind by them: one side
// for each system, output_signals_posix.cpp and output_signals_windows.cpp.
#ifndef D88CUT_EXTRACT_OUTPUT_SIGNALS_H_
#define D88CUT_EXTRACT_OUTPUT_SIGNALS_H_

namespace extract {

// Takes the ending signals, or the console's events, once, before the first file; later calls
// do nothing.
void CatchEndingSignals();

// For as long as one lives, an ending signal or event waits; once the last ends, it ends the
// process. On POSIX systems holds nest, and a signal that comes outside them removes the file in
// progress and ends the process at once; on Windows one hold spans a whole write and none
// nests.
class EndingHold {
 public:
  EndingHold();
  ~EndingHold();
  EndingHold(const EndingHold&) = delete;
  EndingHold& operator=(const EndingHold&) = delete;
};

#if defined(_WIN32)
// Whether a console event has come: the writer then starts nothing more, and a pause between
// tries ends.
bool Stopping();
#else
// The new file in progress, which an ending signal removes before the process ends; null when
// there is none. Set under a hold, so that what the handler would remove is always what is
// there; the text stays as it is while it is set.
void SetFileInProgress(const char* file);
// The file in progress, null for none.
const char* FileInProgress();
#endif

}  // namespace extract

#endif  // D88CUT_EXTRACT_OUTPUT_SIGNALS_H_
