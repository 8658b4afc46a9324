/*
 * Checks the client's time texts, its exception logging and its pool of scene nodes. A logged
 * exception is followed along two paths: into a JSON array in the log file, and into the analytics
 * queue on disk. The data folder, analytics, scene manager and pool are process-wide, so each test
 * that uses them sets them up first and undoes that at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "client/core/debug_util.h"
#include "client/core/pool_manager.h"
#include "client/core/util.h"
#include "engine/core/main_thread.h"
#include "engine/platform/data_folder.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/field_reports.h"
#include "engine/scene/scene.h"

using namespace solvane;

TEST(Util, TimeTexts) {
  struct Case { const char* text; int seconds; };
  // Empty text gives -1, which keeps it apart from the 0 for a wrong number of fields. Two fields
  // are minutes and seconds, 1 * 60 + 30 = 90; three add hours, 3600 + 0 + 5 = 3605.
  for (Case c : {Case{"", -1}, Case{"01:30", 90}, Case{"1:00:05", 3605}, Case{"1:2:3:4", 0}, Case{"45", 0}}) {
    EXPECT_EQ(Util::ConvertTimeTextToSeconds(c.text), c.seconds) << c.text;
  }
  // 3725 = 1 * 3600 + 2 * 60 + 5.
  EXPECT_EQ(Util::FormatMatchingTimeStr(3725), "1h2m5s");
  // Month, day and hour are not padded, minutes and seconds are. Hour 16 becomes 4 PM, and hour 0
  // is written as 12 AM.
  EXPECT_EQ(Util::FormatLocalTime({2026, 12, 23, 16, 5, 9}), "12/23/2026 4:05:09 PM");
  EXPECT_EQ(Util::FormatLocalTime({2026, 1, 2, 0, 0, 0}), "1/2/2026 12:00:00 AM");
  struct Parse { const char* text; engine::DateTime expected; };
  // Parsing takes more than FormatLocalTime writes: year-first dates with a space or a T, missing
  // seconds (read as 0), and slash dates on a 24-hour clock when no AM or PM follows.
  for (Parse p : {Parse{"12/23/2026 4:05:09 PM", {2026, 12, 23, 16, 5, 9}}, Parse{"1/2/2026 12:00:00 AM", {2026, 1, 2, 0, 0, 0}},
                  Parse{"2026-12-23 16:05:09", {2026, 12, 23, 16, 5, 9}}, Parse{"2026-12-23T16:05", {2026, 12, 23, 16, 5, 0}},
                  Parse{"12/23/2026 16:05:09", {2026, 12, 23, 16, 5, 9}}}) {
    auto got = Util::ParseLocalTime(p.text);
    ASSERT_TRUE(got) << p.text;
    EXPECT_EQ(*got, p.expected) << p.text;
  }
  // February 30 has a possible day number but is no calendar date. Hour 13 is refused because PM
  // follows it.
  for (const char* bad : {"", "13/40/2026 1:00:00 PM", "yesterday", "2/30/2026 1:00:00 PM", "1/1/2026 13:00:00 PM"})
    EXPECT_FALSE(Util::ParseLocalTime(bad)) << bad;
}

TEST(Util, ExceptionsAccumulateInTheLogFileAsAJsonArray) {
  // The process id keeps test processes running side by side apart; the removal below clears what
  // an earlier run with the same id may have left.
  auto dir = std::filesystem::temp_directory_path() / ("solvane-mylog-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  engine::DataFolder::Set(dir.string());
  DebugUtil::LogException(std::runtime_error("first"));
  DebugUtil::LogException(std::invalid_argument("second"));
  std::ifstream in(Util::LogFilePath());
  auto entries = nlohmann::json::parse(in);
  // Parsing the whole file proves that the second entry was joined to the array, not written after
  // its end.
  ASSERT_EQ(entries.size(), 2u);
  // The type is logged without its std:: qualifier.
  EXPECT_NE(entries[0].get<std::string>().find(" out:Exception-->runtime_error\n,Exception:first"), std::string::npos)
      << entries[0];
  EXPECT_NE(entries[1].get<std::string>().find("second"), std::string::npos);
  std::filesystem::remove_all(dir);
  engine::DataFolder::Set("");
}

// A logged exception also goes to the server as a field report, through the analytics queue
// on disk, with the type and message as the log names them; a repeat is only counted.
TEST(Util, ALoggedExceptionIsQueuedAsAFieldReport) {
  auto dir = std::filesystem::temp_directory_path() / ("solvane-exception-report-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  engine::DataFolder::Set(dir.string());
  engine::MainThread::BindToCurrentThread();
  // Repeats are only counted, so earlier reports must be forgotten for the first exception here to
  // produce a record.
  engine::FieldReports::Reset();
  engine::AnalyticsSettings settings;
  settings.autoShip = false;
  engine::Analytics::Init(settings);
  std::vector<engine::AnalyticsRecord> seen;
  // The listener holds a reference to the local vector, so it is removed before the vector goes
  // out of scope.
  uint64_t listener = engine::Analytics::AddListener([&](const engine::AnalyticsRecord& r) { seen.push_back(r); });
  DebugUtil::LogException(std::runtime_error("cannot read Record/v/Mei.json"));
  DebugUtil::LogException(std::runtime_error("cannot read Record/v/Mei.json"));
  engine::Analytics::RemoveListener(listener);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "ExceptionReport");
  EXPECT_EQ(seen[0].kind, "report");
  EXPECT_EQ(std::get<std::string>(seen[0].properties.at("message").value()), "runtime_error: cannot read Record/v/Mei.json");
  EXPECT_FALSE(std::get<std::string>(seen[0].properties.at("backtrace").value()).empty()) << "where it was caught";
  engine::Analytics::Shutdown();
  // Starting again on the same folder reads the queue back from disk, so the one pending record
  // must have been stored.
  engine::Analytics::Init(settings);
  EXPECT_EQ(engine::Analytics::PendingCount(), 1u) << "kept in the queue for the next run";
  engine::Analytics::Shutdown();
  engine::FieldReports::Reset();
  std::filesystem::remove_all(dir);
  engine::DataFolder::Set("");
}

TEST(Pool, PushedInstancesAreReusedAndTakenOnesStayTakenUnderAnInactiveParent) {
  auto& sm = engine::SceneManager::Instance();
  sm.Reset();
  sm.Register("S", [](engine::Scene&) {});
  sm.LoadSceneImmediate("S");
  engine::Node* root = sm.ActiveScene()->CreateRoot("Root");
  engine::Node* templ = root->AddChild("Toast");
  templ->SetActive(false);
  engine::Node* shelf = root->AddChild("Shelf");
  auto& pool = PoolManager::Instance();
  engine::Node* a = pool.PopPool(templ, shelf);
  engine::Node* b = pool.PopPool(templ, shelf);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  // Names number the instances created, not the pops: after the reuse of "1" below, the next new
  // instance is "3".
  EXPECT_EQ(a->name(), "1");
  EXPECT_EQ(b->name(), "2");
  pool.PushPool(a);
  EXPECT_EQ(pool.PopPool(templ, root), a) << "a pushed instance is handed out again, under its new parent";
  EXPECT_EQ(a->parent(), root);
  shelf->SetActive(false);  // b is inactive in the hierarchy but still taken
  engine::Node* fresh = pool.PopPool(templ, root);
  EXPECT_NE(fresh, b) << "an instance handed out stays taken whatever its parent's activity";
  EXPECT_EQ(fresh->name(), "3");
  // With the other two still taken, b is the only free instance. Once it is destroyed, the next
  // pop has to create "4" instead of returning a dead node.
  pool.PushPool(b);
  b->Destroy();
  engine::FlushDestroyed();
  engine::Node* c = pool.PopPool(templ, root);
  EXPECT_EQ(c->name(), "4") << "a destroyed instance left its pool";
  SingletonRegistry::ResetAll();
  sm.Reset();
}
