/*
 * Drives the attribution query of GameManager on a clock moved by hand and counts how often the
 * SDK is asked. Each test starts the query once, and Advance() then runs the retries through the
 * task scheduler. One test never gets an answer and expects the retries to end with a warning; the
 * other gets a late answer and expects it in the user properties.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/app_hooks.h"
#include "client/core/app_reset.h"
#include "client/core/singleton.h"
#include "client/startup/game_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/scene.h"
#include "engine/sdk/attribution.h"
#include "engine/task/scheduler.h"

using namespace solvane;

namespace {
// Moves in half-second steps with a tick after each, so that a retry scheduled by an earlier retry
// gets its own turn.
void Advance(double seconds) {
  for (double t = 0; t < seconds; t += 0.5) {
    engine::Time().time += 0.5;
    engine::TaskScheduler::Tick();
  }
}
class Attribution : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SceneManager::Instance().Reset();
    engine::Attribution::Instance().Reset();
    engine::Log::SetSink([this](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
  }
  // The log sink goes first because it captures this fixture and would write into lines after they
  // are gone.
  void TearDown() override {
    engine::Log::SetSink(nullptr);
    engine::TaskScheduler::Reset();
    ResetAppState();
    engine::Attribution::Instance().Reset();
    engine::SceneManager::Instance().Reset();
  }
  std::vector<std::string> lines;
};
}  // namespace

TEST_F(Attribution, NeverAvailableStopsAfterElevenQueriesWithTheWarning) {
  GameManager::Instance().TryGetAttributtion();
  // Eleven queries 5 s apart take about 50 s, so 200 s would show a twelfth.
  Advance(200);
  EXPECT_EQ(engine::Attribution::Instance().QueryCount(), 11);
  int warnings = 0;
  for (auto& l : lines) warnings += l == "Max retries reached for getting attribution. Stopping further attempts.";
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(engine::TaskScheduler::LiveTaskCount(), 0u) << "no further query is scheduled";
}

TEST_F(Attribution, ALateAnswerIsStoredAsUserPropertiesAndEndsTheRetries) {
  std::vector<std::pair<std::string, std::string>> stored;
  Hooks().SetUserProperty = [&](const std::string& k, const std::string& v) { stored.emplace_back(k, v); };
  // The 3 is the number of queries that miss before the answer arrives, which makes four in all.
  engine::Attribution::Instance().Configure(engine::InstallAttribution{"organic", "", "spring", "launch"}, 3);
  GameManager::Instance().TryGetAttributtion();
  Advance(100);
  EXPECT_EQ(engine::Attribution::Instance().QueryCount(), 4) << "three misses 5 s apart, then the answer";
  std::vector<std::pair<std::string, std::string>> expected = {
      {"KestrelNetwork", "organic"}, {"KestrelAdGroup", "spring"}, {"KestrelCampaign", "launch"}};
  EXPECT_EQ(stored, expected) << "empty fields are not stored";
}
