#pragma once
// Takes the running world down in the order the app relies on, for a quit, a restart and a
// test's end: tasks first (their frames may still touch the app's managers while they are
// destroyed), then tweens, then the app's own state (`appReset`: its singletons), then the
// scenes and every node waiting for destruction.
#include <functional>

namespace engine {

void TearDownWorld(const std::function<void()>& appReset);

}  // namespace engine
