// The local-notification stand-in: the schedule file in the data folder, permission asked on
// the first send, cancelling, due notifications and an unreadable file set aside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/store_notices.h"
#include "engine/platform/data_folder.h"
#include "engine/sdk/local_notifications.h"

using namespace engine;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Gives each test its own data folder, a cleared notification singleton and a frozen clock. The
// singletons outlive a test, so whatever one test leaves in them has to be undone in SetUp and
// TearDown.
class LocalNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps test processes running at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("solvane-notify-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so a folder left by an aborted run is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    DataFolder::Set(dir.string());
    LocalNotifications::Instance().Reset();
    // Takes and discards notices left by earlier code, because the damage tests compare the exact
    // number of notices.
    StoreNotices::TakeAll();
    // With the clock fixed, repeated UtcNow calls in a test agree, so offsets such as now + 24h
    // are exact.
    WallClock::SetFixed(WallClock::FromUtc({2026, 3, 2, 12, 0, 0}));
  }
  void TearDown() override {
    LocalNotifications::Instance().Reset();
    WallClock::Reset();
    DataFolder::Set("");
    fs::remove_all(dir);
  }
  static LocalNotification At(WallClock::TimePoint t, std::string title = "Rin") {
    LocalNotification n;
    n.title = std::move(title);
    n.text = "hello";
    n.fireTime = t;
    return n;
  }
  fs::path dir;
};

TEST_F(LocalNotificationsTest, ScheduleSurvivesARestartAndCancelsByIdOrAll) {
  auto& ln = LocalNotifications::Instance();
  ln.RegisterChannel({"c", "Channel", 4, "desc"});
  auto now = WallClock::UtcNow();
  // The later one is sent first, so the order checked below cannot come from insertion order.
  int a = ln.SendNotification(At(now + 48h, "later"), "c");
  int b = ln.SendNotification(At(now + 24h, "sooner"), "c");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, a);
  EXPECT_EQ(ln.Permission(), NotificationPermission::Allowed);

  ln.Reset();  // a new process reads the file
  auto scheduled = ln.Scheduled();
  ASSERT_EQ(scheduled.size(), 2u);
  EXPECT_EQ(scheduled[0].title, "sooner") << "earliest first";
  EXPECT_EQ(ln.Channels().size(), 1u);
  EXPECT_EQ(ln.Permission(), NotificationPermission::Allowed) << "the answer is remembered";
  // Holds after a reset only if the id counter is restored from the file too.
  EXPECT_GT(ln.SendNotification(At(now + 72h), "c"), b) << "ids are never reused";

  EXPECT_TRUE(ln.CancelNotification(a));
  EXPECT_FALSE(ln.CancelNotification(a));
  ln.CancelAllNotifications();
  // Dropping the in-memory state makes the next check prove that the cancellation reached the
  // file.
  ln.Reset();
  EXPECT_TRUE(ln.Scheduled().empty());

  std::string listing = LocalNotifications::DescribeFile(LocalNotifications::SchedulePath());
  EXPECT_NE(listing.find("scheduled: 0"), std::string::npos) << listing;
}

TEST_F(LocalNotificationsTest, DeniedPermissionDropsNotificationsAndUnknownChannelsFail) {
  auto& ln = LocalNotifications::Instance();
  ln.SetPermissionAnswer(false);
  // Setting the answer does not count as asking; the state changes only with a send.
  EXPECT_EQ(ln.Permission(), NotificationPermission::NotAsked);
  EXPECT_EQ(ln.SendNotification(At(WallClock::UtcNow() + 1h), "nowhere"), -1);
  ln.RegisterChannel({"c", "Channel", 4, ""});
  // A denied send still returns a positive id, so the id alone does not tell a caller that
  // anything was scheduled.
  EXPECT_GT(ln.SendNotification(At(WallClock::UtcNow() + 1h), "c"), 0);
  EXPECT_EQ(ln.Permission(), NotificationPermission::Denied);
  EXPECT_TRUE(ln.Scheduled().empty());
}

TEST_F(LocalNotificationsTest, TakeDueRemovesOnlyWhatIsDue) {
  auto& ln = LocalNotifications::Instance();
  ln.RegisterChannel({"c", "Channel", 4, ""});
  auto now = WallClock::UtcNow();
  ln.SendNotification(At(now + 2h, "two"), "c");
  ln.SendNotification(At(now + 1h, "one"), "c");
  ln.SendNotification(At(now + 5h, "five"), "c");
  // At three hours the entries for one and two hours are due and come back by fire time, though
  // "two" was sent first; "five" stays.
  auto due = ln.TakeDue(now + 3h);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].title, "one");
  EXPECT_EQ(due[1].title, "two");
  ln.Reset();
  ASSERT_EQ(ln.Scheduled().size(), 1u);
  EXPECT_EQ(ln.Scheduled()[0].title, "five");
}

TEST_F(LocalNotificationsTest, AnUnreadableFileIsSetAsideNotLost) {
  { std::ofstream(dir / LocalNotifications::kFileName) << "{ not json"; }
  Log::SetStderr(false);
  auto& ln = LocalNotifications::Instance();
  // SetUp reset the singleton before the bad file was written, so this first query is what loads
  // it and sets it aside.
  EXPECT_TRUE(ln.Scheduled().empty());
  Log::SetStderr(true);
  EXPECT_TRUE(fs::exists(dir / (std::string(LocalNotifications::kFileName) + ".unreadable")));
  EXPECT_EQ(StoreNotices::TakeAll(), std::vector<std::string>{LocalNotifications::kDamagedScheduleNotice});
  std::string listing = LocalNotifications::DescribeFile((dir / "missing.json").string());
  EXPECT_NE(listing.find("no notification schedule"), std::string::npos);
}

// A second damaged schedule is kept beside the first instead of replacing it, and the player
// is told again; writes leave no temporary file behind.
TEST_F(LocalNotificationsTest, EveryDamagedScheduleIsKeptAndTold) {
  const fs::path file = dir / LocalNotifications::kFileName;
  auto& ln = LocalNotifications::Instance();
  Log::SetStderr(false);
  for (const char* damage : {"{ not json", "[1, 2"}) {
    { std::ofstream(file) << damage; }
    // Without this the second round would answer from memory and never read the new damage.
    ln.Reset();
    EXPECT_TRUE(ln.Scheduled().empty());
    // Taking the notices also empties the list, so each round counts just its own.
    EXPECT_EQ(StoreNotices::TakeAll().size(), 1u) << damage;
  }
  Log::SetStderr(true);
  // The two damage texts differ, which shows which copy got which name; "?" turns a missing file
  // into a plain mismatch.
  EXPECT_EQ(ReadWholeFile(file.string() + ".unreadable").value_or("?"), "{ not json");
  EXPECT_EQ(ReadWholeFile(file.string() + ".unreadable.1").value_or("?"), "[1, 2");
  ln.RegisterChannel({"daily", "Daily", 3, ""});
  EXPECT_TRUE(fs::exists(file));
  // Each comparison adds 0 or 1, so this counts file names containing ".tmp".
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir))
    entries += e.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(entries, 0u);
}

}  // namespace
