#pragma once
// Runs frames by hand for tests and tools, without sleeping: each step advances engine
// time, drains the main-thread queue and ticks the task scheduler, as a real frame would.
// Real time is separate: freeze it with RealClock::Freeze and move it with
// RealClock::Advance.
namespace engine {

// One frame of `engineSeconds` (also the frame's deltaTime; frameCount grows by one).
void StepFrame(double engineSeconds = 1.0 / 60.0);
// `count` frames of `engineSeconds` each.
void StepFrames(int count, double engineSeconds = 1.0 / 60.0);

}  // namespace engine
