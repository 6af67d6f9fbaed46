// What the web page calls: the extraction run on a file of the page's in-memory file system, as
// the command line starts it, with each image's tracks described for the map; the run's account
// comes back as JSON, with named fields and values, for the page to draw from.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "extract/catalogue.h"
#include "extract/extract.h"
#include "web/account_json.h"

extern "C" {

// Runs the tool on `path`, writing its files into the current directory and its messages to the
// page, as `d88cut path` would, and returns the run's account as JSON. The text stays valid
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* d88cut_run(const char* path) {
  static std::string account;
  // The umask a shell gives: Emscripten starts with 0777, which would make every file the run
  // writes one that nobody may read, the page included.
  umask(022);
  // Whatever reaches the standard streams goes to the page at once, in the order written.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const char* const argv[] = {extract::kDefaultProgramName, path, nullptr};
  extract::Console console;
  extract::Run run(console, true);
  account = web::AccountJson(run.Extract(2, argv));
  std::fflush(stdout);
  std::fflush(stderr);
  return account.c_str();
}

}  // extern "C"
