// What a run in this process said, as its console wrote it and as its account keeps it: the
// account's entries, rendered as a pipe gets them, must be the console's bytes in their order.
#ifndef D88CUT_TESTS_EXTRACT_RUN_SAID_H_
#define D88CUT_TESTS_EXTRACT_RUN_SAID_H_

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "d88_writer.h"

#include "extract/console.h"
#include "extract/run_account.h"

namespace d88test {

// The D88 files whose runs say the most for their size: a User Disk and a Disk B whose every
// sector of slots 59 and 61 the dump flags (more messages than the account first makes room for),
// and a Disk B cut short inside its MB1 files (some missing, one in part), by name.
std::vector<std::pair<const char*, Bytes>> MessageFiles();

// What `run` wrote on the standard streams: both in the order written (as 2>&1 puts them), or
// each alone; and the account it returned.
struct Said {
  std::string merged;
  std::string out;
  std::string err;
  extract::RunAccount account;
};
Said CaptureMerged(const std::function<extract::RunAccount()>& run);
Said CaptureApart(const std::function<extract::RunAccount()>& run);

// The entries that reached their stream, rendered; of `stream` only, or of both in order.
std::string Rendered(const extract::RunAccount& account,
                     std::optional<extract::MessageStream> stream = std::nullopt);

// The account's entries are what the console wrote on each stream, `out` and `err`: the same
// bytes in the same order. Where memory left no room for some (messages_lost), those are missing
// from the account and nothing else is: the console wrote them all the same, as it does where
// one allocation fails, not every one after it.
void ExpectEntriesWritten(const extract::RunAccount& account, const std::string& out,
                          const std::string& err);

// The account's entries are what the console wrote on both streams, in their order.
void ExpectEntriesWrittenInOrder(const Said& merged);

// The account's entries are what the console wrote: in the same order, of the same stream, with
// the same bytes. Where memory left no room for some (messages_lost), those are missing from
// the account and nothing else is: the rest come in the console's order.
void ExpectAccountSaysWhatWasWritten(const Said& merged, const Said& apart);

}  // namespace d88test

#endif  // D88CUT_TESTS_EXTRACT_RUN_SAID_H_
