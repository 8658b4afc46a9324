#pragma once
// What the app tells the engine about itself (name, package identifier, version, data folder
// name), set once by the app's main before anything reads it; and the platform the engine
// reports. The platform reports itself as Android so every behaviour written for the phone
// build runs on the desktop build too. Main thread.
#include <string>

namespace engine {

struct AppIdentity {
  std::string name;        // shown to the user (window title)
  std::string identifier;  // package identifier, e.g. "com.example.app"
  std::string version;     // e.g. "1.2.0"
  std::string folderName;  // the data folder's name under the user's data home
};

class AppInfo {
 public:
  static constexpr const char* kPlatformName = "Android";
  // Uses `identity` from now on.
  static void Set(AppIdentity identity);
  // The identity set last; before any Set, a neutral one ("App", "app", "0", "app").
  static const AppIdentity& Get();
  static const std::string& Name() { return Get().name; }
  static const std::string& Identifier() { return Get().identifier; }
  static const std::string& Version() { return Get().version; }
};

}  // namespace engine
