/*
 * Takes one review token at a time through request, holding and launch. LoadReview stores the
 * service's answer; ShowReview takes the token out, launches with it, and the launch's end calls
 * LoadReview again. Both replies go through a handle, because the component may be gone when they
 * arrive.
 */
#include "client/aichat/native_review.h"

#include "client/aichat/review_service.h"
#include "client/core/debug_util.h"
#include "engine/platform/app_info.h"

namespace solvane {
namespace {
std::string& PlatformName() {
  static std::string name = engine::AppInfo::kPlatformName;
  return name;
}
}  // namespace

void NativeReview::SetPlatformForTests(std::string platformName) {
  // An empty name restores the build's own platform.
  PlatformName() = platformName.empty() ? std::string(engine::AppInfo::kPlatformName) : std::move(platformName);
}

bool NativeReview::OnAndroid() { return PlatformName() == "Android"; }

void NativeReview::LoadReview() {
  if (!OnAndroid() || _playReviewInfo || _loading) return;
  // Set before the request, so that the reply, whenever it comes, is what clears it.
  _loading = true;
  auto self = HandleAs<NativeReview>();
  ReviewService().RequestReviewToken([self](bool ok, std::string token, std::string /*errorName*/) {
    NativeReview* review = self.get();
    if (!review) return;
    review->_loading = false;
    // A failed request leaves no token and clears _loading, so a later LoadReview can ask again.
    if (!ok) {
      review->IsReviewReady = false;
      return;
    }
    review->_playReviewInfo = std::move(token);
    review->IsReviewReady = true;
    if (review->OnReviewLoaded) review->OnReviewLoaded(true, "Review loaded successfully.");
  });
}

void NativeReview::ShowReview() {
  DebugUtil::Log("ShowReview");
  if (!OnAndroid()) return;
  if (!_playReviewInfo) {
    if (OnReviewDisplayed) OnReviewDisplayed(false, "Review failed to load.");
    return;
  }
  std::string token = std::move(*_playReviewInfo);
  // Moving the string out leaves the optional engaged; without this reset LoadReview would still
  // see a token and request no new one.
  _playReviewInfo.reset();
  IsReviewReady = false;
  auto self = HandleAs<NativeReview>();
  ReviewService().LaunchReview(token, [self](bool ok, std::string errorName) {
    NativeReview* review = self.get();
    if (!review) return;
    // A token serves one prompt: the next prompt (a later count in the same run) needs its own.
    review->LoadReview();
    if (!review->OnReviewDisplayed) return;
    if (ok) review->OnReviewDisplayed(true, "Review displayed successfully.");
    else review->OnReviewDisplayed(false, std::move(errorName));
  });
}

}  // namespace solvane
