/*
 * Parses the common reply envelope into success, message and data. Malformed input doesn't throw
 * for its syntax: it becomes a result whose message says what was wrong. The code decides how far
 * reading goes, and data members are kept as JSON text so that later readers such as
 * ReadLoginResponse can interpret them.
 */
#include "client/services/request_response.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/json_nesting.h"

namespace solvane {
namespace {

using nlohmann::json;

// The envelope's "code" as an integer: a JSON integer, an integral real, or the text of an
// integer. nullopt for anything else.
std::optional<long long> CodeOf(const json& code) {
  if (code.is_number_integer()) return code.get<long long>();
  if (code.is_number_float()) {
    double d = code.get<double>();
    // 200.0 gives 200, while 200.5 gives nothing. Below 9e15 a double holds every integer exactly,
    // and the cast can't overflow.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<long long>(d);
    return std::nullopt;
  }
  if (code.is_string()) {
    const std::string& s = code.get_ref<const std::string&>();
    size_t begin = s.find_first_not_of(" \t");
    size_t end = s.find_last_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    // Trimmed because stoll skips leading blanks but stops at trailing ones: " 200 " would
    // otherwise fail the full-length test, as "200x" should.
    std::string digits = s.substr(begin, end - begin + 1);
    try {
      size_t used = 0;
      long long v = std::stoll(digits, &used);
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

}  // namespace

RequestResponse ParseRequestResponse(const std::string& text) {
  // Refused before parsing: "data" members are written out again, one level per call.
  if (engine::JsonNestsDeeperThan(text))
    return Failure("the reply nests deeper than " + std::to_string(engine::kMaxJsonNesting) + " levels");
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    return Failure(e.what());
  }
  if (!j.is_object()) return Failure("the reply is not a JSON object");
  auto code = j.find("code");
  if (code == j.end()) return Failure("the reply has no \"code\"");
  std::optional<long long> value = CodeOf(*code);
  if (!value) return Failure("the reply's \"code\" is not an integer: " + code->dump());

  RequestResponse r;
  // Read before the code is judged, so a refusal keeps the server's explanation.
  if (auto m = j.find("message"); m != j.end() && !m->is_null()) {
    if (!m->is_string()) return Failure("the reply's \"message\" is not a string: " + m->dump());
    r.Message = m->get<std::string>();
  }
  // Other 2xx codes count as refusals too, and their data is ignored.
  r.Success = *value == 200;
  if (!r.Success) return r;
  if (auto d = j.find("data"); d != j.end() && !d->is_null()) {
    if (!d->is_object()) return Failure("the reply's \"data\" is not an object: " + d->dump());
    JsonMap data;
    for (auto it = d->begin(); it != d->end(); ++it) {
      // dump keeps JSON quoting: a string abc is stored as "abc" with its quotes, so text "5" and
      // number 5 stay distinct.
      data[it.key()] = it.value().dump(-1, ' ', false, json::error_handler_t::replace);
    }
    r.Data = std::move(data);
  }
  return r;
}

}  // namespace solvane
