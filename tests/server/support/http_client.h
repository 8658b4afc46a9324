#pragma once
// A small blocking HTTP client for the tests (libcurl): one keep-alive connection per client,
// paths sent exactly as given (no "..": normalisation), TLS verification optional.
#include <map>
#include <string>
#include <vector>

namespace server_test {

struct HttpResult {
  long status = 0;                            // 0 when the exchange failed
  std::string body;
  std::map<std::string, std::string> headers; // names in lower case
  std::string error;                          // transport error text
};

class HttpClient {
 public:
  explicit HttpClient(std::string base_url, bool verify_tls = true);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpResult Send(const std::string& method, const std::string& path, const std::string& body = {},
                  const std::vector<std::string>& headers = {});
  HttpResult Get(const std::string& path, const std::vector<std::string>& headers = {}) {
    return Send("GET", path, {}, headers);
  }
  HttpResult Post(const std::string& path, const std::string& json) { return Send("POST", path, json, Json()); }
  HttpResult Put(const std::string& path, const std::string& json) { return Send("PUT", path, json, Json()); }

 private:
  static std::vector<std::string> Json() {
    return {"Content-Type: application/json", "X-Chat-AppId: com.solvane.test"};
  }
  std::string base_;
  bool verify_;
  void* curl_;
};

}  // namespace server_test
