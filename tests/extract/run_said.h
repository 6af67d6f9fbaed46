// What a run in this process said, as its console wrote it and as its account keeps it: the
// account's entries, rendered as a pipe gets them, must be the console's bytes in their order.
#ifndef D88CUT_TESTS_EXTRACT_RUN_SAID_H_
#define D88CUT_TESTS_EXTRACT_RUN_SAID_H_

#include <functional>
#include <optional>
#include <string>

#include "extract/console.h"
#include "extract/run_account.h"

namespace d88test {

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

// The account's entries are what the console wrote: in the same order, of the same stream, with
// the same bytes. Where memory left no room for some (messages_lost), those are missing from
// the account and nothing else is: the rest come in the console's order.
void ExpectAccountSaysWhatWasWritten(const Said& merged, const Said& apart);

}  // namespace d88test

#endif  // D88CUT_TESTS_EXTRACT_RUN_SAID_H_
