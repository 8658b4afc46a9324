// The only place in the web module that parses JSON.
#include "engine/net/http_error_text.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Gives an empty string, not null, for a status outside the table, so the caller can test the
// first character directly.
const char* StandardReason(long status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

// "HTTP/2 402" has two words; "HTTP/1.1 402 Payment Required" has a reason after them.
bool HasReason(std::string_view line) {
  size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  size_t second = line.find(' ', first + 1);
  // A space with nothing after it does not count as a reason.
  return second != std::string_view::npos && second + 1 < line.size();
}

std::string EnvelopeMessage(std::string_view body) {
  size_t start = body.find_first_not_of(" \t\r\n");
  // Skips the parser for bodies that cannot be a JSON object, such as an HTML error page or an
  // empty body.
  if (start == std::string_view::npos || body[start] != '{') return {};
  // With exceptions off, malformed input yields a discarded value, which fails the object test
  // below and ends as an empty message.
  auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return {};
  auto it = json.find("message");
  if (it == json.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace

// With an empty status line, status 404 and the body {"message":"no such item"}, the text grows
// from "HTTP 404" to "HTTP 404 Not Found" to "HTTP 404 Not Found: no such item".
std::string HttpErrorText(std::string_view statusLine, long status, std::string_view body) {
  std::string text(statusLine);
  if (text.empty()) text = fmt::format("HTTP {}", status);
  if (!HasReason(text)) {
    const char* reason = StandardReason(status);
    if (*reason) text = fmt::format("{} {}", text, reason);
  }
  std::string message = EnvelopeMessage(body);
  if (!message.empty()) text += ": " + message;
  return text;
}

}  // namespace engine
