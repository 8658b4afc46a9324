/*
 * Replaces the hooks with empty ones, resets the singletons, then shuts down the package system
 * and analytics.
 */
#include "client/core/app_reset.h"

#include "client/core/app_hooks.h"
#include "client/core/singleton.h"
#include "engine/assets/package_system.h"
#include "engine/sdk/analytics.h"

namespace solvane {

void ResetAppState() {
  Hooks() = AppHooks{};
  SingletonRegistry::ResetAll();
  engine::PackageSystem::Shutdown();
  engine::Analytics::Shutdown();
}

}  // namespace solvane
