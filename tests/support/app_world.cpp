/*
 * Resets the engine's process-wide state around a test: Open clears what an earlier test left
 * behind and sizes the screen, Frame advances the world, and Close tears it down, then drains the
 * main-thread queue again for late work.
 */
#include "support/app_world.h"

#include "engine/app/world_teardown.h"
#include "engine/core/input.h"
#include "engine/core/main_thread.h"
#include "engine/scene/scene.h"
#include "engine/task/scheduler.h"
#include "engine/ui/ui_system.h"

namespace testing_support {

void AppWorld::Open(int width, int height) {
  engine::MainThread::BindToCurrentThread();
  engine::MainThread::Drain();
  engine::TaskScheduler::Reset();
  engine::SceneManager::Instance().Reset();
  engine::InputQueue::TakeAll();
  engine::UiSystem::Instance().SetScreen(width, height);
  _frame.Reset();
  _open = true;
}

void AppWorld::Frame(double dt) { _frame.Run(dt); }

void AppWorld::Close() {
  engine::TearDownWorld(_appReset);
  engine::MainThread::Drain();
  _frame.Reset();
  _open = false;
}

}  // namespace testing_support
