/*
 * Exercises ENGINE_CHECK from three sides: a condition that holds, one that fails with a failure
 * handler in place, and one that fails with none. The fixture routes the log into gLines and keeps
 * just the Error lines, so a test can count them and search their text. The log sink and the
 * failure handler are shared by the whole process, so both are put back once a test has changed
 * them.
 */
#include "engine/core/check.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

// What the log received while a test ran (EXPECT_NONFATAL_FAILURE takes no local variables).
std::vector<std::string> gLines;
// Starts as true, so the false checked later must come from the macro's result.
bool gResult = true;

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLines.clear();
    Log::SetStderr(false);
    Log::SetSink([](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) gLines.emplace_back(line);
    });
  }
  void TearDown() override {
    Log::SetSink(nullptr);
    Log::SetStderr(true);
  }
};

TEST_F(CheckTest, AHeldConditionPassesQuietly) {
  int calls = 0;
  EXPECT_TRUE(ENGINE_CHECK(++calls == 1));
  EXPECT_EQ(calls, 1) << "the condition is evaluated once";
  EXPECT_TRUE(gLines.empty());
}

TEST_F(CheckTest, ABrokenConditionLogsWhereAndWhatAndFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(gResult = ENGINE_CHECK(1 + 1 == 3), "check failed: 1 + 1 == 3");
  EXPECT_FALSE(gResult) << "the macro yields the condition, so a caller can step around the fault";
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_NE(gLines[0].find("check_test.cpp:"), std::string::npos) << gLines[0];
  EXPECT_NE(gLines[0].find("1 + 1 == 3"), std::string::npos) << gLines[0];
}

TEST_F(CheckTest, WithoutAHandlerTheProgramGoesOn) {
  SetCheckFailureHandler(nullptr);
  bool held = ENGINE_CHECK(gLines.size() == 99);
  // Put back before the assertions: ASSERT_EQ returns from the test at once, and the test above
  // relies on a handler that reports a failure.
  SetCheckFailureHandler([](const char* file, int line, const char* condition) {
    ADD_FAILURE_AT(file, line) << "check failed: " << condition;
  });
  EXPECT_FALSE(held);
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_NE(gLines[0].find("gLines.size() == 99"), std::string::npos) << gLines[0];
}

}  // namespace
}  // namespace engine
