/*
 * Builds the single AppHooks on first use, every hook empty.
 */
#include "client/core/app_hooks.h"

namespace solvane {

AppHooks& Hooks() {
  static AppHooks hooks;
  return hooks;
}

}  // namespace solvane
