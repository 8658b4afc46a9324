// The newest content fails to start: the app goes back to the version that started before,
// from the cache, and takes up the server's versions again once a newer one comes.
#include <gtest/gtest.h>

#include "client/startup/package_update.h"
#include "engine/prefs/prefs.h"
#include "tests/engine/assets/package_fixture.h"

using namespace testing_support;

namespace {
using ContentFallback = PackageFixture;
}  // namespace

TEST_F(ContentFallback, ANewestVersionThatFailedToStartIsPassedOverUntilANewerOneComes) {
  engine::Prefs::Instance().DeleteAll();
  engine::AssetPackage& first = StartRemote();
  UpdateRun one = Update(first);
  ASSERT_TRUE(one.manifest.ok) << one.manifest.error;
  EXPECT_FALSE(solvane::FallBackToStartedContent()) << "nothing started yet";
  first.RecordStarted();
  const std::string v1 = one.version.version;

  WriteFile(source / "config/RoleConfig.json", R"([{"Name":"Amy"},{"Name":"Broken"}])");
  const std::string v2 = Pack();
  engine::AssetPackage& second = StartRemote();
  UpdateRun two = Update(second);
  ASSERT_TRUE(two.manifest.ok) << two.manifest.error;
  ASSERT_EQ(second.ActiveVersion(), v2);
  // A start-up load fails on v2: it is refused here, and the next start goes back to v1.
  ASSERT_TRUE(solvane::FallBackToStartedContent());
  EXPECT_EQ(engine::Prefs::Instance().GetString(solvane::kRefusedContentVersionKey), v2);

  engine::AssetPackage& third = StartRemote();
  auto newest = RunTask(third.FetchVersion(false, 15)).value();
  ASSERT_EQ(newest.version, v2);
  const std::string take = solvane::ContentVersionToTake(third, newest.version);
  EXPECT_EQ(take, v1);
  server->ClearRequests();
  auto status = RunTask(third.FetchManifest(take, 15)).value();
  ASSERT_TRUE(status.ok) << status.error;
  EXPECT_EQ(third.MakeDownloader()->TotalDownloadCount(), 0) << "all of it is still in the cache";
  EXPECT_TRUE(server->Requests().empty());
  EXPECT_EQ(Text(third, "RoleConfig"), R"([{"Name":"Amy"}])");
  third.RecordStarted();
  EXPECT_FALSE(solvane::FallBackToStartedContent()) << "the started version itself: nothing to go back to";

  // A newer version on the server is taken up again.
  WriteFile(source / "config/RoleConfig.json", R"([{"Name":"Amy"},{"Name":"Mended"}])");
  const std::string v3 = Pack();
  EXPECT_EQ(solvane::ContentVersionToTake(third, v3), v3);
  engine::Prefs::Instance().DeleteAll();
}
