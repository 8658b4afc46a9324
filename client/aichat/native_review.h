#pragma once
// The store review prompt. A token is loaded early (when an AI conversation opens) and used
// once to show the rating dialog later (after chosen accepted replies); once a dialog has
// been launched a fresh token is loaded for the next one.
//
// A component singleton on its own node "NativeReview" that survives scene loads; a second
// instance destroys its own node. Only the Android review service is used: on any other
// platform both operations return at once without effect. Failures are reported only through
// the two callbacks (empty by default). Main thread.
#include <functional>
#include <optional>
#include <string>

#include "client/core/singleton.h"

namespace solvane {

class NativeReview : public SingletonComponent<NativeReview> {
 public:
  std::function<void(bool ok, std::string message)> OnReviewLoaded;
  std::function<void(bool ok, std::string message)> OnReviewDisplayed;
  // A token is held, ready for the next dialog.
  bool IsReviewReady = false;

  // Requests a token unless one is held (or a request is on its way).
  void LoadReview();
  // Logs "ShowReview"; launches the dialog with the held token and drops it (not ready until
  // the fresh token the launch's end requests arrives), or reports (false, "Review failed to
  // load.") when none is held.
  void ShowReview();

  bool HasToken() const { return _playReviewInfo.has_value(); }
  // The platform name checked against "Android" (default: this build's).
  static void SetPlatformForTests(std::string platformName);

 private:
  static bool OnAndroid();
  std::optional<std::string> _playReviewInfo;
  bool _loading = false;
};

}  // namespace solvane
