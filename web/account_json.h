// The run's account as the JSON text the web page draws from: named fields and values, byte
// strings (Shift_JIS messages, raw image names) as arrays of byte values.
#ifndef D88CUT_WEB_ACCOUNT_JSON_H_
#define D88CUT_WEB_ACCOUNT_JSON_H_

#include <string>

#include "extract/run_account.h"

namespace web {

std::string AccountJson(const extract::RunAccount& account);

}  // namespace web

#endif  // D88CUT_WEB_ACCOUNT_JSON_H_
