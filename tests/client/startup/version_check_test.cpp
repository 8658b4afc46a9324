/*
 * Checks the pure helpers behind the update decision: comparing versions, reading the store's
 * reply and choosing the folder for a package identifier.
 */
#include <gtest/gtest.h>

#include "client/startup/package_update.h"
#include "client/startup/version_check.h"

using namespace solvane;

TEST(VersionCheck, ComparesDottedVersionsPartByPart) {
  struct Case { const char* running; const char* store; int expected; };
  // Parts compare as numbers, so 1.10 is above 1.9. Missing parts and words count as 0, which
  // makes "1.2" equal to "1.2.0" and "1.3.beta" equal to "1.3.0".
  for (Case c : {Case{"1.2", "1.2.0", 0}, Case{"1.10", "1.9", 1}, Case{"1.0.9", "1.0.10", -1}, Case{"1.0.0", "1.0", 0},
                 Case{"1.3.1", "1.3.1", 0}, Case{"2", "1.99.99", 1}, Case{"1.3.beta", "1.3.0", 0}, Case{"", "0", 0},
                 Case{"1.3.1", "1.3.1.1", -1}}) {
    EXPECT_EQ(CompareVersions(c.running, c.store), c.expected) << c.running << " vs " << c.store;
  }
}

TEST(VersionCheck, StoreReplyReadsTheFirstResultAndToleratesOddReplies) {
  std::string error;
  EXPECT_EQ(ReadStoreVersion(R"({"results":[{"version":"1.0.10"},{"version":"9"}]})", &error), "1.0.10");
  for (const char* bad : {R"({"results":[]})", R"({"results":[{}]})", "not json", R"({"other":1})"}) {
    // Cleared for each reply, so an earlier message can't pass for this one's.
    error.clear();
    EXPECT_EQ(ReadStoreVersion(bad, &error), "") << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(PackageUpdate, PerAppFolderFollowsThePackageIdentifier) {
  EXPECT_EQ(PerAppFolder("com.quarnix.ai.solvane"), "Android-1.3.1");
  EXPECT_EQ(PerAppFolder("com.quarnix.amoreth"), "Android-1.3.5");
  EXPECT_EQ(PerAppFolder("com.example.other"), "");
}
