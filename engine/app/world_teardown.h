#pragma once
// The one reset of the running world, for a quit, an in-process restart and a test's end,
// in the order the app relies on: tasks first (their frames may still touch the app's
// managers while they are destroyed), then tweens, then the app's own state (`appReset`: its
// managers and hooks), then the scenes and every node waiting for destruction, and last the
// lifecycle listeners, queued input and the UI's pointer, focus and screen state.
#include <functional>

namespace engine {

void TearDownWorld(const std::function<void()>& appReset);

}  // namespace engine
