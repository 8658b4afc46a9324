/*
 * Turns a request body into a JSON object, stopping at the first check that fails and leaving that
 * check's message in `error`.
 */
#include "server/api/request_json.h"

#include <fmt/format.h>

#include "engine/core/json_nesting.h"

namespace server::api {

std::optional<nlohmann::json> ParseRequestObject(std::string_view body, std::string& error) {
  if (body.empty()) {
    error = "request body is empty; a JSON object is expected";
    return std::nullopt;
  }
  if (engine::JsonNestsDeeperThan(body)) {
    error = fmt::format("request body nests deeper than {} levels", engine::kMaxJsonNesting);
    return std::nullopt;
  }
  // The last argument turns exceptions off: malformed input gives a discarded value, tested next.
  nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (j.is_discarded()) {
    error = "request body is not valid JSON";
    return std::nullopt;
  }
  if (!j.is_object()) {
    error = "request body must be a JSON object";
    return std::nullopt;
  }
  return j;
}

}  // namespace server::api
