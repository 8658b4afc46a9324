#pragma once
// The install-referrer service stand-in. What the platform would report about how the app
// was installed comes from configuration: a referrer text, no referrer at all, a failing
// service, or a service that never answers.
#include <functional>
#include <optional>
#include <string>

namespace engine {

struct InstallReferrerDetails {
  bool failed = false;                  // the query failed; `error` says why
  std::string error;
  std::optional<std::string> referrer;  // absent: the service knows no referrer
};

struct InstallReferrerSettings {
  std::optional<std::string> referrer;  // e.g. "utm_source=google-play&utm_medium=organic"
  std::string error;                    // non-empty: the query fails with this text
  bool answers = true;                  // false: the query never answers
};

class InstallReferrer {
 public:
  static void Configure(InstallReferrerSettings settings);
  static void Reset();  // no referrer, answers
  // Asks the service. The answer arrives later on the main thread (through MainThread), as
  // the platform's would; never inside this call.
  static void Query(std::function<void(InstallReferrerDetails)> answer);
};

}  // namespace engine
