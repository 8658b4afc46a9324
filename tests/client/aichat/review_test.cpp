// The store review prompt over the review service stand-in.
#include <gmock/gmock.h>

#include "aichat_fixture.h"
#include "client/aichat/native_review.h"

using namespace solvane;
using namespace aichat_test;
using ::testing::ElementsAre;

namespace {

class Review : public AiChatTest {
 protected:
  // The platform name is static state and would otherwise carry over from the test that changed it
  // into the next one.
  void TearDown() override {
    NativeReview::SetPlatformForTests("");
    AiChatTest::TearDown();
  }
  NativeReview& R() { return NativeReview::Instance(); }
  // Both callbacks write into one list, so a test checks their order relative to each other as
  // well as the success flag, which becomes the prefix.
  void Record() {
    R().OnReviewLoaded = [this](bool ok, std::string m) { said.push_back((ok ? "loaded: " : "not loaded: ") + m); };
    R().OnReviewDisplayed = [this](bool ok, std::string m) { said.push_back((ok ? "shown: " : "not shown: ") + m); };
  }
  std::vector<std::string> said;
};

TEST_F(Review, ATokenIsLoadedOnceAndUsedOnce) {
  Record();
  R().ShowReview();
  EXPECT_THAT(said, ElementsAre("not shown: Review failed to load.")) << "nothing loaded yet";
  R().LoadReview();
  R().LoadReview();
  ASSERT_TRUE(Pump([&] { return R().HasToken(); }));
  R().LoadReview();
  // Pumps for a moment so that a surplus token request would have time to be counted.
  Pump([] { return false; }, 0.1);
  EXPECT_EQ(review->TokenRequests(), 1) << "one request while a token is on its way or held";
  EXPECT_TRUE(R().IsReviewReady);
  R().ShowReview();
  ASSERT_TRUE(Pump([&] { return said.size() == 3; }));
  EXPECT_EQ(review->Launches(), 1);
  // This must come before the next pump: the used token is gone and its replacement has not
  // arrived yet, so the prompt is refused. Once the fresh token is there, the same call would open
  // a second dialog.
  R().ShowReview();
  EXPECT_THAT(said, ElementsAre("not shown: Review failed to load.", "loaded: Review loaded successfully.",
                                "shown: Review displayed successfully.", "not shown: Review failed to load."))
      << "the token was used by the first dialog";
  EXPECT_TRUE(Pump([&] { return R().HasToken(); })) << "a launch is followed by a fresh token for the next prompt";
  EXPECT_EQ(review->TokenRequests(), 2);
  EXPECT_TRUE(R().IsReviewReady);
}

TEST_F(Review, OtherPlatformsDoNothing) {
  NativeReview::SetPlatformForTests("iOS");
  Record();
  R().LoadReview();
  R().ShowReview();
  Pump([] { return false; }, 0.1);
  // Not even a failure is reported: without a token, ShowReview on the supported platform would
  // have called back with "not shown".
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(review->TokenRequests(), 0);
  EXPECT_FALSE(R().IsReviewReady);
}

}  // namespace
