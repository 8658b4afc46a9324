#pragma once
// The app's one reset: what a quit, an in-process restart and a test's world end take down
// after the engine has stopped every task and tween (engine::TearDownWorld calls it as the
// app's reset, before the scenes go). Empties the hooks first, so nothing torn down below
// reaches another subsystem through them, then every manager (newest first), then the engine
// services the app started (the content package system, analytics).
namespace solvane {

void ResetAppState();

}  // namespace solvane
