#pragma once
// The install-attribution stand-in. Without a configured attribution (the usual case on a
// desktop install) Query() returns nothing, so callers exercise their retry path; a
// configured one (network, ad id, ad group, campaign) is answered after `availableAfter`
// queries, which tests use to simulate a late answer.
#include <optional>
#include <string>

namespace engine {

struct InstallAttribution {
  std::string network, adid, adgroup, campaign;
};

class Attribution {
 public:
  static Attribution& Instance();
  // Starts the service with the app token (empty: attribution is unavailable).
  void Start(const std::string& appToken);
  bool Started() const { return _started; }
  // A global parameter sent with every session ("distinct_id").
  void AddSessionCallbackParameter(const std::string& key, const std::string& value);
  std::optional<std::string> SessionCallbackParameter(const std::string& key) const;
  // Asks for tracking permission where the platform has one (this platform: none; no-op).
  void RequestTrackingAuthorization() {}
  // The attribution, when known.
  std::optional<InstallAttribution> Query();
  int QueryCount() const { return _queries; }

  // Test and configuration hook: the attribution to report and after how many queries.
  void Configure(std::optional<InstallAttribution> attribution, int availableAfter = 0);
  void Reset();

 private:
  bool _started = false;
  int _queries = 0;
  int _availableAfter = 0;
  std::optional<InstallAttribution> _attribution;
  std::string _distinctKey, _distinctValue;
};

}  // namespace engine
