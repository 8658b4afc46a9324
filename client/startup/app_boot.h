#pragma once
// Wires the app into the engine: registers its scenes ("Boot", "Loading", "Main"), window
// controllers and layout components, installs the start-up steps, and loads "Boot".
// Called at start and again after an automation restart.
namespace engine {
class Application;
}

namespace solvane {

void BootApp(engine::Application& app);
// Tears the app's singletons and static state down (restart, tests).
void ResetApp();

}  // namespace solvane
