#pragma once
// The process-wide registry of asset packages. Main-thread only.
//
//   PackageSystem::Initialize();
//   AssetPackage& package = PackageSystem::CreatePackage("HotFixPackage");
//   PackageSystem::SetDefaultPackage(package);
//   ... co_await package.Initialize(settings);   (engine/assets/asset_package.h)
#include <string>

#include "engine/assets/asset_package.h"

namespace engine {

class PackageSystem {
 public:
  // Readies the system (idempotent). CreatePackage calls it when it has not run yet.
  static void Initialize();
  static bool IsInitialized();
  // A new package of that name; when one exists already it is returned (with a warning).
  // The reference stays valid until Shutdown.
  static AssetPackage& CreatePackage(const std::string& name);
  // The package of that name, or nullptr.
  static AssetPackage* GetPackage(const std::string& name);
  static void SetDefaultPackage(AssetPackage& package);
  // The default package, or nullptr when none was set.
  static AssetPackage* DefaultPackage();
  // Destroys every package (tests start from nothing this way). Tasks still running keep
  // the state they need, but their package is gone from the registry.
  static void Shutdown();
};

}  // namespace engine
