/*
 * Keeps one process-wide table that owns the packages by name, plus a non-owning default. Creating
 * a package also marks the system initialized, so no separate Initialize call is needed first.
 * References and pointers handed out stay valid until Shutdown destroys the packages.
 */
#include "engine/assets/package_system.h"

#include <map>
#include <memory>

#include "engine/core/log.h"

namespace engine {
namespace {

struct Registry {
  bool initialized = false;
  std::map<std::string, std::unique_ptr<AssetPackage>> packages;
  AssetPackage* defaultPackage = nullptr;
};

Registry& R() {
  static Registry r;
  return r;
}

}  // namespace

void PackageSystem::Initialize() { R().initialized = true; }
bool PackageSystem::IsInitialized() { return R().initialized; }

AssetPackage& PackageSystem::CreatePackage(const std::string& name) {
  Initialize();
  // operator[] adds a null slot for a new name, filled below; a known name yields its existing
  // package.
  auto& slot = R().packages[name];
  if (slot) {
    Log::Warning("package {} exists already; using it", name);
  } else {
    slot = std::make_unique<AssetPackage>(name);
  }
  return *slot;
}

AssetPackage* PackageSystem::GetPackage(const std::string& name) {
  auto it = R().packages.find(name);
  return it == R().packages.end() ? nullptr : it->second.get();
}

void PackageSystem::SetDefaultPackage(AssetPackage& package) { R().defaultPackage = &package; }
AssetPackage* PackageSystem::DefaultPackage() { return R().defaultPackage; }

void PackageSystem::Shutdown() {
  // Cleared before the packages, so the default doesn't point at one being destroyed.
  R().defaultPackage = nullptr;
  R().packages.clear();
  R().initialized = false;
}

}  // namespace engine
