// Every client test runs with the app's own identity, set as client/main.cpp sets it.
#include <gtest/gtest.h>

#include "client/core/app_identity.h"

namespace {

class AppIdentityEnvironment : public testing::Environment {
 public:
  void SetUp() override { engine::AppInfo::Set(solvane::AppIdentity()); }
};

const testing::Environment* const kAppIdentity = testing::AddGlobalTestEnvironment(new AppIdentityEnvironment);

}  // namespace
