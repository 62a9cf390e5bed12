/*
 * Tests DirectoryNotifier against a real temporary directory. The fixture creates a directory
 * named after the current test and puts two files in it. start() opens a channel, creates the
 * notifier with a debounce in milliseconds, and watches that directory. Tests then change files
 * and collect every batch from the receiver until nothing arrives for a quiet interval, reducing
 * events to entry name and kind. Several tests keep only settled events, since how many continuing
 * reports arrive depends on timing.
 */
#include "cli/watch/directory_notifier.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace stockrill {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::steady_clock;

struct Seen {
  std::string name;
  EventKind kind;
  friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << seen.name << (seen.kind == EventKind::Settled ? " settled" : " continuing");
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

class DirectoryNotifierTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // A per-test name keeps tests from seeing each other's files, and it lets a directory left by
    // an aborted run be found and cleared.
    directory_ = fs::temp_directory_path() / ("stockrill-notifier-" + std::string(test->name()));
    // Clears whatever an earlier run left behind, so the fixture starts from exactly the two files
    // below.
    fs::remove_all(directory_);
    fs::create_directory(directory_);
    write_file(directory_ / "save.sav", "first");
    write_file(directory_ / "other.sav", "first");
  }
  void TearDown() override { fs::remove_all(directory_); }

  void start(std::uint64_t debounce_ms) {
    // The sender goes to the notifier and the receiver stays with the fixture. The receiver
    // therefore outlives a notifier that a test destroys.
    auto [sender, receiver] = make_channel<WatchBatch>();
    receiver_.emplace(std::move(receiver));
    auto notifier = DirectoryNotifier::create(debounce_ms, std::move(sender));
    ASSERT_TRUE(notifier) << notifier.error();
    notifier_.emplace(std::move(*notifier));
    const auto watching = notifier_->watch(directory_);
    ASSERT_TRUE(watching) << watching.error();
  }

  // Everything the notifier sends until it has been quiet for `quiet`, by entry name.
  std::vector<Seen> events_until_quiet(std::chrono::milliseconds quiet) {
    std::vector<Seen> seen;
    // A hard ten-second limit, so a notifier that never goes quiet cannot hang the test.
    const auto give_up = steady_clock::now() + 10s;
    while (steady_clock::now() < give_up) {
      auto batch = receiver_->receive_until(steady_clock::now() + quiet);
      // No batch before the quiet deadline ends collection. A receive failure also ends it.
      if (!batch) break;
      const auto* events = std::get_if<std::vector<NotifierEvent>>(&*batch);
      // A batch holds either events or a NotifierError. An error is recorded as a failure, but
      // collection goes on so later events are still checked.
      if (events == nullptr) {
        ADD_FAILURE() << std::get<NotifierError>(*batch).description;
        continue;
      }
      for (const NotifierEvent& event : *events) {
        // Every event must name an entry directly inside the watched directory.
        EXPECT_EQ(event.path.parent_path(), directory_);
        seen.push_back({event.path.filename().string(), event.kind});
      }
    }
    return seen;
  }

  static std::vector<Seen> settled(const std::vector<Seen>& seen) {
    std::vector<Seen> result;
    for (const Seen& event : seen) {
      if (event.kind == EventKind::Settled) result.push_back(event);
    }
    return result;
  }

  fs::path directory_;
  std::optional<Receiver<WatchBatch>> receiver_;
  std::optional<DirectoryNotifier> notifier_;
};

TEST_F(DirectoryNotifierTest, ARewriteInPlaceSettlesOnceForItsName) {
  start(50);
  {
    // Two writes with a flush between them can show up as more than one change, yet only one
    // settled event is expected.
    std::ofstream out(directory_ / "save.sav", std::ios::binary | std::ios::trunc);
    out << "second";
    out.flush();
    out << " version";
  }
  EXPECT_EQ(settled(events_until_quiet(300ms)),
            (std::vector<Seen>{{"save.sav", EventKind::Settled}}));
}

TEST_F(DirectoryNotifierTest, ARenameOverTheFileSettlesForTheTargetName) {
  start(50);
  write_file(directory_ / "save.sav.tmp", "second");
  fs::rename(directory_ / "save.sav.tmp", directory_ / "save.sav");
  std::vector<Seen> seen = settled(events_until_quiet(300ms));
  // The temporary name may or may not get a settled event of its own, so it is dropped before
  // comparing.
  std::erase(seen, Seen{"save.sav.tmp", EventKind::Settled});
  EXPECT_EQ(seen, (std::vector<Seen>{{"save.sav", EventKind::Settled}}));
}

TEST_F(DirectoryNotifierTest, AnotherFileGivesEventsForItsNameOnly) {
  start(50);
  write_file(directory_ / "other.sav", "second");
  const std::vector<Seen> seen = events_until_quiet(300ms);
  // Requires at least one event, so that the loop below does not pass with nothing to check.
  ASSERT_FALSE(seen.empty());
  for (const Seen& event : seen) EXPECT_EQ(event.name, "other.sav");
}

TEST_F(DirectoryNotifierTest, DestroyingTheNotifierClosesTheChannel) {
  start(50);
  write_file(directory_ / "save.sav", "second");
  // Destroying the notifier must close the sender's side. The loop below drains batches already
  // queued until receiving fails.
  notifier_.reset();
  auto batch = receiver_->receive_until(steady_clock::now() + 1s);
  while (batch) batch = receiver_->receive_until(steady_clock::now() + 1s);
  EXPECT_EQ(batch.error(), ReceiveFailure::Closed);
}

TEST_F(DirectoryNotifierTest, WatchingAMissingDirectoryFails) {
  auto [sender, receiver] = make_channel<WatchBatch>();
  auto notifier = DirectoryNotifier::create(50, std::move(sender));
  ASSERT_TRUE(notifier) << notifier.error();
  // Runs without start(), because the watched path is a subdirectory that was never created.
  const auto watching = notifier->watch(directory_ / "missing");
  ASSERT_FALSE(watching);
  EXPECT_EQ(watching.error(), (directory_ / "missing").string() + ": no such file or directory");
}

}  // namespace
}  // namespace stockrill
