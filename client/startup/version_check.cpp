/*
 * Asks the store for its published version and tells whether the running one is older.
 * CheckVersion sends the request and waits, ReadStoreVersion takes the version out of the reply,
 * and CompareVersions decides. Each failure is logged and ends as "no update".
 */
#include "client/startup/version_check.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/debug_util.h"
#include "engine/net/http_client.h"
#include "engine/task/completion.h"

namespace solvane {

namespace {
std::vector<long> Parts(const std::string& v) {
  std::vector<long> out;
  std::stringstream ss(v);
  std::string item;
  while (std::getline(ss, item, '.')) {
    char* end = nullptr;
    long n = std::strtol(item.c_str(), &end, 10);
    // The whole part must be a number: "1.2b.3" gives 1, 0, 3, and an empty part between two dots
    // is 0 as well.
    out.push_back(end && *end == '\0' && !item.empty() ? n : 0);
  }
  return out;
}
}  // namespace

int CompareVersions(const std::string& a, const std::string& b) {
  auto pa = Parts(a), pb = Parts(b);
  size_t n = std::max(pa.size(), pb.size());
  for (size_t i = 0; i < n; ++i) {
    long x = i < pa.size() ? pa[i] : 0;
    long y = i < pb.size() ? pb[i] : 0;
    if (x < y) return -1;
    // The first differing part decides: for "1.10" and "1.9" the second parts, 10 and 9, give 1.
    if (x > y) return 1;
  }
  return 0;
}

// A missing member or a wrong type throws and ends in the catch, like malformed JSON. `error` may
// be null.
std::string ReadStoreVersion(const std::string& body, std::string* error) {
  try {
    auto j = nlohmann::json::parse(body);
    auto& results = j.at("results");
    if (!results.is_array() || results.empty()) {
      if (error) *error = "the store lookup has no results";
      return "";
    }
    return results[0].at("version").get<std::string>();
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return "";
  }
}

engine::Task<bool> CheckVersion(std::string lookupUrl, std::string runningVersion) {
  engine::Promise<engine::HttpResponse> promise;
  engine::Completion<engine::HttpResponse> done = promise.GetCompletion();
  engine::HttpRequest req;
  req.method = "GET";
  req.url = lookupUrl;
  req.timeoutSeconds = 15;
  // The callback holds its own copy of the promise; resolving it resumes the co_await below.
  engine::HttpClient::Instance().Send(req, [promise](engine::HttpResponse r) mutable { promise.Resolve(std::move(r)); });
  engine::HttpResponse r = co_await done;
  if (!r.success) {
    DebugUtil::LogError("Error fetching App Store version: " + r.error);
    co_return false;
  }
  std::string error;
  std::string store = ReadStoreVersion(std::string(r.body.begin(), r.body.end()), &error);
  if (store.empty()) {
    DebugUtil::LogError("Error fetching App Store version: " + error);
    co_return false;
  }
  co_return CompareVersions(runningVersion, store) < 0;
}

}  // namespace solvane
