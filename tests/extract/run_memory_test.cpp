// The run's steps with the Nth allocation failing, for every N that they reach: memory that runs
// out for a file's name, for the account of a file, of an image or of its tracks, or for the
// reader, is in the run's account, and a run that does not say so holds the same account as one
// in which nothing failed. Each file said to be written is there, and the one account the run
// reuses for a file it keeps no room for carries nothing into the next cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "d88_writer.h"
#include "extract/extract.h"
#include "failing_allocator.h"
#include "platform/memory.h"
#include "run_said.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// The work buffer comes from malloc, counted as any other allocation.
void* AllocateBuffer(std::size_t size) {
  return CountedAllocationFails() ? nullptr : std::malloc(size);
}

// Longer than a string holds without memory of its own.
constexpr char kLongName[] = "A FILE WITH A LONG NAME";

// What the account holds of each image: its kind, its files and how much of each was kept, and
// the records of its tracks. Whether a file was written is left out: the writer answers memory it
// cannot get by writing nothing, which the file's account says (see the checks of the files).
std::string Summary(const extract::RunAccount& account) {
  std::string out;
  for (const extract::ImageAccount& image : account.images) {
    out += "image " + std::to_string(image.index) + " " +
           (image.kind != nullptr ? image.kind->name : "-") + "\n";
    for (const extract::FileAccount& file : image.files) {
      out += "  " + file.name + " " + std::to_string(file.kept) + " " +
             std::to_string(file.sectors.size()) + "\n";
    }
    for (const extract::TrackRecords& track : image.tracks) {
      out += "  slot " + std::to_string(track.slot) + ": " + std::to_string(track.records.size()) +
             "\n";
    }
  }
  return out;
}

// The steps of a describing run, as a test may take them: two cuts of an unknown image, whose
// account had no room made for files, then a known one, selected twice, so that the run's account
// grows past the room made for the file's two images.
struct Steps {
  bool opened = false;
  extract::WriteOutcome first = extract::WriteOutcome::kWritten;
  extract::WriteOutcome second = extract::WriteOutcome::kWritten;
};

Steps Take(extract::Run& run) {
  Steps steps;
  steps.opened = run.Open("disk.d88");
  if (!steps.opened) {
    return steps;
  }
  run.SelectImage(0);
  steps.first = run.CutFile(kLongName, {20, 1, 512}).write;
  steps.second = run.CutFile("B", {20, 3, 768}).write;
  run.FinishImage();
  for (int i = 0; i < 2; ++i) {
    run.SelectImage(1);
    run.FinishImage();
  }
  return steps;
}

TEST(RunMemory, MemoryRunningOutIsInTheAccount) {
  TempDir dir;
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  Image unknown;
  for (int slot = 20; slot < 22; ++slot) {
    unknown.tracks[slot] = StandardDisk().tracks[slot];
  }
  WriteFile("disk.d88", Concat({unknown, LabelOnly(kUserDiskLabel)}));
  void* (*const saved_allocate)(std::size_t) = platform::allocate_buffer;
  platform::allocate_buffer = AllocateBuffer;
  extract::Console console;
  const auto take = [&console](bool describe, long n, bool& failed, Steps& steps) {
    for (const char* name : {kLongName, "B"}) {
      fs::remove(name);
    }
    auto run = std::make_unique<extract::Run>(console, describe);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      const AllocationFault fault(n);
      steps = Take(*run);
      failed = AllocationFailed();
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return run;
  };
  for (const bool describe : {false, true}) {
    SCOPED_TRACE(describe ? "describing tracks" : "cutting only");
    bool failed = false;
    Steps steps;
    const std::string clean = Summary(take(describe, 0, failed, steps)->Account());
    ASSERT_TRUE(steps.opened);
    long n = 1;
    for (;; ++n) {
      SCOPED_TRACE(n);
      const std::unique_ptr<extract::Run> run = take(describe, n, failed, steps);
      if (!failed) {
        break;
      }
      const extract::RunAccount& account = run->Account();
      if (!account.out_of_memory) {
        EXPECT_EQ(Summary(account), clean);
      }
      if (!steps.opened) {
        EXPECT_TRUE(account.out_of_memory);
        continue;
      }
      // A file is there exactly when its cut says it was written.
      EXPECT_EQ(steps.first == extract::WriteOutcome::kWritten, fs::exists(kLongName));
      EXPECT_EQ(steps.second == extract::WriteOutcome::kWritten, fs::exists("B"));
      // A cut refused for its length, after a cut whose account may have found no room.
      testing::internal::CaptureStderr();
      const extract::FileAccount& refused = run->CutFile("C", {20, 1, -1});
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(refused.write, extract::WriteOutcome::kCannotWrite);
      EXPECT_EQ(refused.kept, 0);
      EXPECT_TRUE(refused.sectors.empty());
    }
    EXPECT_GT(n, 10);  // the steps took memory
  }
  platform::allocate_buffer = saved_allocate;
  fs::current_path(saved);
}

// With each allocation of a whole run failing in turn, on a two-disk file and on one cut short
// inside its second image, in a run that cuts and in one that describes every track too, the
// run's account holds what its console wrote, each message in the order said, on its stream,
// with the console's bytes; a message memory left no room to keep is counted, and only those
// are missing.
TEST(RunMemory, WithEachAllocationFailingTheAccountHoldsWhatWasWritten) {
  TempDir dir;
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  void* (*const saved_allocate)(std::size_t) = platform::allocate_buffer;
  platform::allocate_buffer = AllocateBuffer;
  const Bytes two = Concat({LabelledDisk(kDiskBLabel), LabelledDisk(kDiskALabel)});
  const Bytes first = LabelledDisk(kDiskBLabel).Build();
  const Bytes cut(two.begin(), two.begin() + static_cast<long>(first.size() + 60000));
  const char* const argv[] = {"d88cut", "disk.d88", nullptr};
  for (const auto& [what, d88] : {std::pair{"two disks", two}, std::pair{"cut short", cut}}) {
    WriteFile("disk.d88", d88);
    for (const bool describe : {false, true}) {
      SCOPED_TRACE(testing::Message() << what << (describe ? ", describing" : ", cutting"));
      bool failed = false;
      long n = 0;
      // Each run on a folder that holds only the D88 file, so that each makes the same
      // allocations; the account is copied once the allocations no longer fail.
      const auto run = [describe, &argv, &failed, &n]() {
        for (const std::string& name : ListDir(".")) {
          if (name != "disk.d88") {
            fs::remove(name);
          }
        }
        extract::Console console;
        extract::Run run(console, describe);
        {
          const AllocationFault fault(n);
          run.Extract(2, argv);
          failed = AllocationFailed();
        }
        return run.Account();
      };
      int lost = 0;
      for (n = 0;; ++n) {
        SCOPED_TRACE(n);
        const Said merged = CaptureMerged(run);
        const bool merged_failed = failed;
        const Said apart = CaptureApart(run);
        EXPECT_EQ(failed, merged_failed);
        if (n > 0 && !failed) {
          break;
        }
        ExpectAccountSaysWhatWasWritten(merged, apart);
        lost += merged.account.messages_lost;
        // Memory that ran out is said, by its key, where its message could be kept.
        const std::vector<extract::MessageEntry>& said = merged.account.messages;
        const bool memory_said =
            std::any_of(said.begin(), said.end(), [](const extract::MessageEntry& entry) {
              return std::string(entry.key) == "out_of_memory";
            });
        if (!merged.account.out_of_memory) {
          EXPECT_FALSE(memory_said);
        } else if (merged.account.messages_lost == 0) {
          EXPECT_TRUE(memory_said);
        }
      }
      EXPECT_GT(n, 10);    // the runs took memory
      EXPECT_GT(lost, 0);  // and some lost an entry
    }
  }
  platform::allocate_buffer = saved_allocate;
  fs::current_path(saved);
}

}  // namespace
}  // namespace d88test
