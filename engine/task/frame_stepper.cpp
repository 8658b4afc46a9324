/*
 * Advances the shared frame clock by hand, then runs queued work and tasks against the new time.
 */
#include "engine/task/frame_stepper.h"

#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/task/scheduler.h"

namespace engine {

void StepFrame(double engineSeconds) {
  FrameTime& t = Time();
  t.deltaTime = engineSeconds;
  t.time += engineSeconds;
  t.unscaledDeltaTime = engineSeconds;
  t.unscaledTime += engineSeconds;
  t.realtimeSinceStartup = RealClock::Now();
  ++t.frameCount;
  // Draining before the Tick lets a promise settled by queued work resume its task this frame.
  MainThread::Drain();
  TaskScheduler::Tick();
}

void StepFrames(int count, double engineSeconds) {
  for (int i = 0; i < count; ++i) StepFrame(engineSeconds);
}

}  // namespace engine
