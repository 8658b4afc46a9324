#pragma once
// What the app knows about itself. The platform reports itself as Android so every
// behaviour written for the phone build runs on the desktop build too.
namespace engine {

struct AppInfo {
  static constexpr const char* kVersion = "1.3.1";
  static constexpr const char* kIdentifier = "com.quarnix.ai.solvane";  // package identifier
  static constexpr const char* kPlatformName = "Android";
};

}  // namespace engine
