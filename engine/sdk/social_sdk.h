#pragma once
// The social-network SDK stand-in: initialise, report app activation, log events. Events are
// appended to "<data folder>/social_events.log" (one line each) so they can be inspected.
#include <functional>
#include <string>

namespace engine {

class SocialSdk {
 public:
  static SocialSdk& Instance();
  bool IsInitialized() const { return _initialized; }
  // Initialises and then runs `onReady` (the activation report, typically).
  void Init(const std::string& dataFolder, std::function<void()> onReady = {});
  void ActivateApp();
  void LogEvent(const std::string& name, const std::string& detail = {});
  int Activations() const { return _activations; }
  void Reset() { *this = SocialSdk{}; }

 private:
  bool _initialized = false;
  int _activations = 0;
  std::string _path;
};

// The ad-mediation SDK's bring-up: its key and initialisation. The adverts themselves are
// the advertising service's.
class AdMediationSdk {
 public:
  static AdMediationSdk& Instance();
  void SetSdkKey(const std::string& key) { _key = key; }
  const std::string& SdkKey() const { return _key; }
  void Initialize() { _initialized = !_key.empty(); }
  bool IsInitialized() const { return _initialized; }

 private:
  std::string _key;
  bool _initialized = false;
};

}  // namespace engine
