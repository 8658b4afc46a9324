#pragma once
// The global game manager: brings up the outside SDKs at boot, runs short deferrals, asks
// for the install attribution with a bounded retry, and reacts to pause and focus changes.
#include <functional>

#include "client/core/singleton.h"
#include "engine/task/scheduler.h"

namespace solvane {

class GameManager : public SingletonComponent<GameManager> {
 public:
  static constexpr int MAX_RETRIES = 10;

  // The loop runs at 60 frames a second; nothing to configure beyond that.
  void Init() override {}
  // Analytics, attribution, app services with crash reporting, ad mediation; in that order,
  // each fire-and-forget.
  void InitializeSDK();
  // Stores the attribution's fields as user properties, or schedules another query in 5 s of
  // engine time, at most 10 times.
  void TryGetAttributtion();
  // Runs `action` once after `time` seconds of engine time (a null action is skipped).
  void DelayAction(std::function<void()> action, float time);

  int retryCount = 0;
  int OnFocusTime = 0;

 protected:
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;

 private:
  engine::TaskHandle _pendingRetry;
};

}  // namespace solvane
