#pragma once
// The engine's part of a frame, the same for the app, scenario runs and tests: advance the
// clocks, drain the main-thread queue, dispatch input to the UI, per-frame updates, fixed
// steps of 0.02 s engine time (as many as the accumulated time allows), late updates, tweens,
// the task scheduler, deferred destruction and a requested scene load. It never waits: a
// caller's own loop (the app's, a browser's main-loop callback, a test) calls it once a frame.
// Window events, scenario steps and drawing stay with the caller (see Application::Step).
namespace engine {

class FrameStep {
 public:
  // One frame of `dt` frame seconds (scaled by the time scale; none while the app is paused).
  // Returns the engine seconds the frame advanced.
  double Run(double dt);
  // Forgets the fixed-step time carried over from earlier frames (a new world starts at 0).
  void Reset() { _fixedAccumulator = 0; }

 private:
  double _fixedAccumulator = 0;
};

}  // namespace engine
