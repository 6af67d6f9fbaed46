// RunCommandLine: the process's command line handed to the run, from the words main has or from
// the system's own, between the opening and the closing of the standard streams, and a console
// window kept open where it would close before it was read; the system side is in
// command_line_posix.cpp and command_line_windows.cpp.
#include "extract/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "extract/command_line_system.h"
#include "extract/console.h"
#include "extract/extract.h"
#include "extract/messages.h"

namespace extract {

bool LooksLikeAnOption(const char* word, bool slash_options) {
  if (word == nullptr) {
    return false;
  }
  return word[0] == '-' || (slash_options && std::strcmp(word, "/?") == 0);
}

bool LooksLikeAnOption(const char* word) {
  return LooksLikeAnOption(word, system::SlashStartsOptions());
}

bool AsksForTheVersion(const char* word) {
  return word != nullptr && (std::strcmp(word, "--version") == 0 || std::strcmp(word, "-V") == 0);
}

bool AsksForHelp(const char* word) {
  return word != nullptr && (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0);
}

const char* Version() {
  return D88CUT_VERSION;
}

bool WaitsBeforeClosing(const ProgramStart& start) {
  if (!start.input_is_console) {
    return false;
  }
  return start.parent_is_explorer || (start.console_processes == 1 && !start.under_wine);
}

int ExtractionRun(Console& console, int argc, const char* const argv[]) {
  const bool one_word = argc == 2;
  Run run(console, false, one_word && AsksForTheVersion(argv[1]) ? Version() : nullptr,
          one_word && AsksForHelp(argv[1]));
  const RunAccount& account = run.Extract(argc, argv);
  // --help, -h and the like are paths too (a D88 file may have such a name), but one that
  // cannot be opened was most likely meant as a question.
  if (!account.usage_error && !account.opened && !account.version_answered &&
      !account.help_answered && LooksLikeAnOption(argv[1])) {
    console.Print(stderr, kUsageFormat, ProgramName(argc, argv));
  }
  return ExitStatus(account);
}

namespace {

int RunWords(Console& console, int argc, char* argv[]) {
  std::vector<std::string> words;
  if (!system::SystemCommandLine(words)) {
    return ExtractionRun(console, argc, argv);
  }
  std::vector<const char*> pointers;
  try {
    pointers.assign(words.size() + 1, nullptr);
  } catch (const std::bad_alloc&) {
    // Without the memory for them, main's own words are taken, as the code page has them.
    return ExtractionRun(console, argc, argv);
  }
  std::transform(words.begin(), words.end(), pointers.begin(),
                 [](const std::string& word) { return word.c_str(); });
  return ExtractionRun(console, static_cast<int>(words.size()), pointers.data());
}

}  // namespace

void WaitBeforeClosing(Console& console, int status, std::FILE* input) {
  // The folder's name takes memory; where there is none left, the prompt still comes.
  try {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (status != kExitFailure && !error) {
      console.Print(stdout, kOutputFolderFormat, folder.u8string().c_str());
    }
  } catch (const std::bad_alloc&) {
  }
  console.Print(stdout, kPressEnterToClose);
  std::fflush(stdout);
  for (int ch = std::fgetc(input); ch != EOF && ch != '\n'; ch = std::fgetc(input)) {
  }
}

int RunCommandLine(int argc, char* argv[]) {
  Console console;
  console.OpenStandardStreams();
  // Asked first, while the process that started this one is most likely still there.
  const bool waits = WaitsBeforeClosing(system::HowStarted());
  const int status = RunWords(console, argc, argv);
  if (waits) {
    WaitBeforeClosing(console, status, stdin);
  }
  // A run whose messages were lost did not tell its user what it did: it is not a success. A
  // usage error or a file that cannot be opened keeps its own status.
  const bool console_written = console.CloseStandardStreams();
  return console_written || status != kExitOk ? status : kExitIncomplete;
}

}  // namespace extract
