#include "engine/app/world_teardown.h"

#include "engine/scene/scene.h"
#include "engine/task/scheduler.h"
#include "engine/tween/tween.h"

namespace engine {

void TearDownWorld(const std::function<void()>& appReset) {
  TaskScheduler::Reset();
  TweenManager::Instance().Reset();
  if (appReset) appReset();
  SceneManager::Instance().Reset();
  FlushDestroyed();
}

}  // namespace engine
