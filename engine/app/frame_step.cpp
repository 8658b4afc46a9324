/*
 * Advances one frame in a fixed sequence: the clocks are written first, so the stages after them
 * see the same deltas, and scaled time then feeds both the fixed-step accumulator and the returned
 * value.
 */
#include "engine/app/frame_step.h"

#include "engine/core/input.h"
#include "engine/core/lifecycle.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/scene/scene.h"
#include "engine/task/scheduler.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {
constexpr int kMaxFixedStepsPerFrame = 50;  // a long stall does not turn into a burst of steps
}

double FrameStep::Run(double dt) {
  FrameTime& t = Time();
  bool paused = Lifecycle::Paused();
  double scaled = paused ? 0.0 : dt * t.timeScale;
  t.deltaTime = scaled;
  t.unscaledDeltaTime = paused ? 0.0 : dt;
  t.time += scaled;
  t.unscaledTime += t.unscaledDeltaTime;
  t.realtimeSinceStartup = RealClock::Now();
  t.frameCount++;

  MainThread::Drain();
  UiSystem::Instance().Dispatch(InputQueue::TakeAll());

  auto& scenes = SceneManager::Instance();
  scenes.Update();
  _fixedAccumulator += scaled;
  int steps = 0;
  // The 1e-9 lets a sum that rounding left just short of a step still count. With 0.05 s
  // accumulated, two steps run and 0.01 s is carried into the next frame.
  while (_fixedAccumulator + 1e-9 >= FrameTime::kFixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
    _fixedAccumulator -= FrameTime::kFixedDeltaTime;
    t.fixedTime += FrameTime::kFixedDeltaTime;
    scenes.FixedUpdate();
    ++steps;
  }
  // Reaching the cap drops the backlog: 3 s of scaled time runs 50 steps (1 s) and forgets the
  // other 2 s.
  if (steps == kMaxFixedStepsPerFrame) _fixedAccumulator = 0;
  scenes.LateUpdate();
  TweenManager::Instance().Update(t.deltaTime, t.unscaledDeltaTime);
  TaskScheduler::Tick();
  FlushDestroyed();
  scenes.ProcessPendingLoad();
  return scaled;
}

}  // namespace engine
