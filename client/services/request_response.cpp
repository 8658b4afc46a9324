/*
 * Turns a backend reply body into an envelope that callers can test with one flag. ParseReply
 * checks the nesting, parses the text and hands the document to ReadEnvelope, which reads the
 * code, then the message, then the data, and stops at the first member of the wrong type. Each
 * refusal goes through Failure, so it has Success false and its reason in Message.
 */
#include "client/services/request_response.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/json_nesting.h"
#include "protocol/backend_api.h"

namespace solvane {
namespace {

using nlohmann::json;

// The envelope's "code" as an integer: a JSON integer, an integral real, or the text of an
// integer. nullopt for anything else.
std::optional<long long> CodeOf(const json& code) {
  if (code.is_number_integer()) return code.get<long long>();
  if (code.is_number_float()) {
    double d = code.get<double>();
    // The bound is just under 2^53, so an accepted real is exact and the cast cannot overflow:
    // 200.0 gives 200, while 200.5 is refused.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<long long>(d);
    return std::nullopt;
  }
  if (code.is_string()) {
    const std::string& s = code.get_ref<const std::string&>();
    size_t begin = s.find_first_not_of(" \t");
    size_t end = s.find_last_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    std::string digits = s.substr(begin, end - begin + 1);
    try {
      size_t used = 0;
      long long v = std::stoll(digits, &used);
      // stoll stops at the first character it cannot use, so the length check refuses "200abc",
      // while " 200 " has been trimmed and passes.
      if (used == digits.size()) return v;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

RequestResponse Failure(std::string message) {
  RequestResponse r;
  r.Message = std::move(message);
  return r;
}

RequestResponse ReadEnvelope(const json& j) {
  if (!j.is_object()) return Failure("the reply is not a JSON object");
  auto code = j.find(protocol::kCode);
  if (code == j.end()) return Failure("the reply has no \"code\"");
  std::optional<long long> value = CodeOf(*code);
  if (!value) return Failure("the reply's \"code\" is not an integer: " + code->dump());

  RequestResponse r;
  if (auto m = j.find(protocol::kMessage); m != j.end() && !m->is_null()) {
    if (!m->is_string()) return Failure("the reply's \"message\" is not a string: " + m->dump());
    r.Message = m->get<std::string>();
  }
  r.Success = *value == protocol::kCodeOk;
  if (!r.Success) return r;
  if (auto d = j.find(protocol::kData); d != j.end() && !d->is_null()) {
    if (!d->is_object()) return Failure("the reply's \"data\" is not an object: " + d->dump());
    JsonMap data;
    for (auto it = d->begin(); it != d->end(); ++it) {
      // Values are written back as JSON text, so a string keeps its quotes.
      data[it.key()] = it.value().dump(-1, ' ', false, json::error_handler_t::replace);
    }
    r.Data = std::move(data);
  }
  return r;
}

}  // namespace

RequestResponse ParseRequestResponse(const std::string& text) { return ParseReply(text).Response; }

ParsedReply ParseReply(const std::string& text) {
  ParsedReply out;
  // Refused before parsing: "data" members are written out again, one level per call.
  if (engine::JsonNestsDeeperThan(text)) {
    out.Response = Failure("the reply nests deeper than " + std::to_string(engine::kMaxJsonNesting) + " levels");
    return out;
  }
  auto j = std::make_shared<json>();
  try {
    *j = json::parse(text);
  } catch (const json::exception& e) {
    out.Response = Failure(e.what());
    return out;
  }
  // Set before the envelope is read, so a caller still gets the document when the envelope is
  // refused.
  out.Document = j;
  out.Response = ReadEnvelope(*j);
  return out;
}

}  // namespace solvane
