/*
 * Holds the app's identity in a function-local static, built on first use, which Set replaces
 * whole.
 */
#include "engine/platform/app_info.h"

namespace engine {
namespace {

AppIdentity& Current() {
  static AppIdentity identity{"App", "app", "0", "app"};
  return identity;
}

}  // namespace

void AppInfo::Set(AppIdentity identity) { Current() = std::move(identity); }

const AppIdentity& AppInfo::Get() { return Current(); }

}  // namespace engine
