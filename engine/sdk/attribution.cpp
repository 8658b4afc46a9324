/*
 * Answers attribution queries from a configured value held in one shared instance, counting
 * queries to decide when the answer becomes available.
 */
#include "engine/sdk/attribution.h"

namespace engine {

Attribution& Attribution::Instance() {
  static Attribution a;
  return a;
}

void Attribution::Start(const std::string& appToken) {
  _started = true;
  (void)appToken;  // a desktop install has no attribution network to ask
}

void Attribution::AddSessionCallbackParameter(const std::string& key, const std::string& value) {
  // There is one slot, so adding a second key replaces the first.
  _distinctKey = key;
  _distinctValue = value;
}

std::optional<std::string> Attribution::SessionCallbackParameter(const std::string& key) const {
  if (key == _distinctKey) return _distinctValue;
  return std::nullopt;
}

std::optional<InstallAttribution> Attribution::Query() {
  ++_queries;
  // With availableAfter at 2, queries 1 and 2 get nothing and query 3 is answered.
  if (!_attribution || _queries <= _availableAfter) return std::nullopt;
  return _attribution;
}

void Attribution::Configure(std::optional<InstallAttribution> attribution, int availableAfter) {
  _attribution = std::move(attribution);
  _availableAfter = availableAfter;
}

void Attribution::Reset() { *this = Attribution{}; }

}  // namespace engine
