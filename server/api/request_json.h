#pragma once
// The one reader of a JSON request body, for the files that decode requests with nlohmann/json
// (json_codec.cpp, ai/ai_json.cpp): empty, too deeply nested, malformed and non-object bodies
// are refused with the message the client gets.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace server::api {

// The body as a JSON object, or nothing with `error` saying why. Nesting is checked before
// parsing: storing event properties writes them out again, one level per call.
std::optional<nlohmann::json> ParseRequestObject(std::string_view body, std::string& error);

}  // namespace server::api
