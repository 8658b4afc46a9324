#pragma once
// Plain HTTP request and response records exchanged between the network layer
// (http_server.h) and the route handlers, so handlers compile without Asio or Beast.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct Request {
  std::string method;   // "GET", "POST", ...
  std::string target;   // as received, with the query
  std::string path;     // the target up to '?', still percent-encoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remote;   // client address, without the port
  std::string remote_key;  // what per-address limits count (AddressKey of remote)

  // The first header of that name (case-insensitive), or empty.
  std::string_view Header(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  // When set, the body is this file (streamed from disk) instead of `body`.
  std::string file_path;
  uint64_t file_size = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  bool close = false;   // close the connection after this response
  std::string log_device;  // device id the request named, for the access log (shortened there)

  uint64_t BodySize() const { return file_path.empty() ? body.size() : file_size; }
};

// Completes one request. Call exactly once, from any thread.
using Reply = std::function<void(Response)>;
// Handles one request; may reply at once or later from another thread.
using Handler = std::function<void(Request, Reply)>;

}  // namespace server
