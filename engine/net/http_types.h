#pragma once
// What a web request carries and what comes back. See HttpClient for how they travel.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Header lines in the order they are sent or were received.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url{};  // http:// or https:// only
  HttpHeaders headers{};
  std::string body{};
  // Limit for the whole exchange in real seconds (connect, send, receive); <= 0 means none.
  double timeoutSeconds = 30;
  // When set, a successful response body is streamed to a temporary file next to this path
  // and renamed to it once complete (missing folders are created); the response's `body`
  // stays empty. A failed request leaves neither file behind (an existing file at the path
  // is kept). Error bodies (status >= 400) are read into `body` as usual.
  std::string downloadPath{};
  // Called on the main thread as body bytes arrive: bytes so far and the total, -1 when the
  // server did not say. Calls are coalesced; the last one before completion reports the
  // final count. Never called after the request was cancelled.
  std::function<void(int64_t received, int64_t total)> onProgress{};
};

struct HttpResponse {
  // True when a response arrived with a status below 400 (and, for a download, the file is
  // in place).
  bool success = false;
  // The final HTTP status; 0 when no response arrived (transport error, cancellation).
  long status = 0;
  std::string statusLine;  // "HTTP/1.1 402 Payment Required"
  HttpHeaders headers;     // of the final response (after redirects)
  std::string body;
  // Empty on success. For an HTTP status >= 400 the status line with its reason, followed by
  // ": " and the body's "message" when the body is a JSON object carrying one. For a
  // transport failure the transfer library's description ("Operation timed out after …").
  std::string error;
  // The transfer library's error code for transport failures (28 time-out, 7 refused,
  // 6 unknown host, 23 file write); 0 when a response arrived.
  int transportError = 0;

  // The first header of that name, compared without case; empty when absent.
  std::string Header(std::string_view name) const;
};

}  // namespace engine
