/*
 * Clears the engine's shared singletons one after another around an optional app callback; an
 * empty `appReset` skips just that step, and input still queued is taken and dropped.
 */
#include "engine/app/world_teardown.h"

#include "engine/core/input.h"
#include "engine/core/lifecycle.h"
#include "engine/scene/scene.h"
#include "engine/task/scheduler.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"

namespace engine {

void TearDownWorld(const std::function<void()>& appReset) {
  TaskScheduler::Reset();
  TweenManager::Instance().Reset();
  if (appReset) appReset();
  SceneManager::Instance().Reset();
  FlushDestroyed();
  Lifecycle::Reset();
  InputQueue::TakeAll();
  UiSystem::Instance().Reset();
}

}  // namespace engine
