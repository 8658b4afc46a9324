#pragma once
// The parsed envelope {"code", "message", "data"} of every backend JSON reply.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace solvane {

// Members of a JSON object, each as the JSON text of its value ("120", "\"abc\"", "{...}").
using JsonMap = std::map<std::string, std::string>;

struct RequestResponse {
  // True only when the call reached the server, the reply parsed and its "code" was 200.
  bool Success = false;
  // The envelope's "message" on a parsed reply (nullopt when it was null); otherwise the
  // transport's error text or the parse failure's text.
  std::optional<std::string> Message;
  // The envelope's "data" object; nullopt when absent or when Success is false.
  std::optional<JsonMap> Data;

  // Message, or "" when it was null.
  std::string MessageText() const { return Message.value_or(""); }
};

// Reads a reply body. Never throws: anything that is not an envelope (not a JSON object, no
// "code", a code that is not an integer or an integer's text, a "message" that is neither a
// string nor null, a "data" that is not an object) gives Success false with the failure's
// text in Message. "data" is read only when the code is 200.
RequestResponse ParseRequestResponse(const std::string& text);

// A reply body parsed once: its envelope, and the parsed document for a caller that reads
// more of it than the envelope says (null when the body is not JSON or nests too deep).
struct ParsedReply {
  RequestResponse Response;
  std::shared_ptr<const nlohmann::json> Document;
};
ParsedReply ParseReply(const std::string& text);

}  // namespace solvane
