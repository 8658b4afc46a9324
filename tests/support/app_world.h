#pragma once
// The engine world a test runs in, set up and taken down as the app does, and driven by the
// app's own frame (engine::FrameStep): the main-thread queue, input, updates, fixed steps,
// late updates, tweens, tasks, deferred destruction and scene loads, in that order.
//
// A fixture opens the world in SetUp, names how the app's own state is reset (its singleton
// registry) and closes it in TearDown: tasks first, then tweens, the app's state, scenes,
// destroyed nodes, lifecycle listeners, queued input and the UI, as a quit or a restart does.
#include <functional>

#include "engine/app/frame_step.h"

namespace testing_support {

class AppWorld {
 public:
  // The main thread bound (worker results queued before are dropped), no tasks, an empty
  // scene manager, and the UI on a `width`×`height` pixel screen.
  void Open(int width = 1080, int height = 1920);
  // How the app's own state is reset when the world closes (before the scenes go).
  void SetAppReset(std::function<void()> reset) { _appReset = std::move(reset); }
  // One frame of `dt` frame seconds, as the app runs it.
  void Frame(double dt = 1.0 / 60);
  // Takes the world down in the app's order; safe to call twice.
  void Close();
  bool IsOpen() const { return _open; }

 private:
  engine::FrameStep _frame;
  bool _open = false;
  std::function<void()> _appReset;
};

}  // namespace testing_support
