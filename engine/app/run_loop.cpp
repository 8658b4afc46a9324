// Application::Run on a desktop: the app owns the loop and paces it itself.
#include "engine/app/application.h"

namespace engine {

int Application::Run(BootFn boot) {
  if (!Start(std::move(boot)) || !OpenScript()) return 1;
  while (Step()) Pace();
  return Finish();
}

}  // namespace engine
