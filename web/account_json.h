// The run's account as JSON: the run's log, which the web page draws from and offers for
// download as d88cut-log.json. Named fields and values; message texts as Unicode, with the bytes
// the tool writes for each beside them.
//
// The log, field by field (names the page already read keep their spelling; every field added
// for the log is lower-case with underscores):
//   log            "d88cut"
//   log_version    1; raised when a field changes meaning or goes
//   tool_version   the tool's version, "1.0.0"
//   status         the run's exit status, a number
//   opened, notD88, readFailed, outOfMemory   what the account says of the run as a whole
//   kinds          the disks the tool knows: [{name, recognised: the message's bytes}]
//   images         each image looked at, in file order:
//     index (from 0), name (the header's bytes, as numbers), media (media type), kind (the
//     disk's name, or null), diskSize, held (bytes of it the file holds), label (where the label
//     was looked for: slot, c, h, r, n, found), files, tracks (the map's records, where asked)
//   images[].files each file cut, in cut order:
//     name; first (slot, c, h, r, n of its first sector); length (bytes asked); kept (bytes
//     kept); stop (null, or reason "missing" | "short" | "readFailed" | "outOfMemory" and the
//     sector's slot, c, h, r, n); sectors (each one used: slot, c, h, r, n, found, status (the
//     dump's byte), statusWord, deleted, differingCopy); write ("written" | "cannotWrite" |
//     "notAFile" | "theD88File" | "outOfMemory" | "notWrittenAfterReadFailure"); leftBehind (a
//     hidden name left beside it, or null); sha1 (40 lower-case hex digits of the bytes written,
//     or null when none were); came_out ("whole" | "flagged" | "short" | "empty" |
//     "not_written")
//   images[].tracks[].records[]   c, h, r, n, status, statusWord, deleted, differingCopy,
//                  laterCopy
//   messages       every message the run said, in the order said:
//     stream ("stdout" | "stderr"); key (names the message, lower-case with underscores);
//     fields (its named values: names as strings, numbers as numbers, a sector's C, H and R as
//     "c", "h", "r"); text (the exact text, newline included, as Unicode); sjis (the bytes the
//     tool writes for it to a pipe, as lower-case hex)
//   messages_lost  messages said that memory left no room to keep, 0 in any ordinary run
#ifndef D88CUT_WEB_ACCOUNT_JSON_H_
#define D88CUT_WEB_ACCOUNT_JSON_H_

#include <string>

#include "extract/console.h"
#include "extract/run_account.h"

namespace web {

inline constexpr int kLogVersion = 1;

std::string AccountJson(const extract::RunAccount& account);

// The entry's exact text as UTF-8: its Shift_JIS decoded, its name as the system gave it (UTF-8
// on the page), with U+FFFD for any byte that reads as neither.
std::string MessageText(const extract::MessageEntry& entry);

// The bytes as UTF-8, with U+FFFD for each byte that is no part of a well-formed sequence.
std::string ValidUtf8(const std::string& bytes);

}  // namespace web

#endif  // D88CUT_WEB_ACCOUNT_JSON_H_
