// Application::Run in a browser: the page owns the loop. The browser calls Step once per
// animation frame; when Step says stop, the run is finished and the program exits with its
// code (the page sees it). Run itself never returns to main, whose locals (this app among
// them) stay alive while the browser drives the loop.
#include <emscripten.h>

#include "engine/app/application.h"

namespace engine {

int Application::Run(BootFn boot) {
  if (!Start(std::move(boot)) || !OpenScript()) return 1;
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto* app = static_cast<Application*>(self);
        if (app->Step()) return;
        emscripten_cancel_main_loop();
        emscripten_force_exit(app->Finish());
      },
      this, 0, true);
  return 1;  // not reached
}

}  // namespace engine
