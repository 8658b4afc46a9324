// In every test executable a failed ENGINE_CHECK fails the running test at the check's line.
#include <gtest/gtest.h>

#include "engine/core/check.h"

namespace {

class CheckFailuresFailTests : public testing::Environment {
 public:
  void SetUp() override {
    engine::SetCheckFailureHandler([](const char* file, int line, const char* condition) {
      ADD_FAILURE_AT(file, line) << "check failed: " << condition;
    });
  }
  void TearDown() override { engine::SetCheckFailureHandler(nullptr); }
};

const testing::Environment* const kCheckFailures = testing::AddGlobalTestEnvironment(new CheckFailuresFailTests);

}  // namespace
