#pragma once
// Wires the app into the engine: registers its scenes ("Boot", "Loading", "Main"), window
// controllers and layout components, installs the start-up steps, and loads "Boot".
// Called at start and again after an automation restart.
namespace engine {
class Application;
}

namespace solvane {

// The app's state is reset by ResetAppState (client/core/app_reset.h), which it registers as
// the engine's reset hook.
void BootApp(engine::Application& app);

}  // namespace solvane
