// The stored form of an AI conversation (nlohmann/json kept to this file).
#include <nlohmann/json.hpp>

#include "client/aichat/gpt_message.h"
#include "client/core/json_read.h"

namespace solvane {

const char* GptRoleName(GptRole role) {
  switch (role) {
    case GptRole::User:
      return "User";
    case GptRole::Assistant:
      return "Assistant";
    default:
      return "System";
  }
}

// Keys keep the order they are set in because of ordered_json. "Versions" and "Chosen" are written
// together or not at all, and the reader relies on that.
std::string GptHistoryToJson(const std::vector<GptMessage>& history) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const GptMessage& m : history) {
    nlohmann::ordered_json e;
    e["Role"] = static_cast<int>(m.Role);
    e["Content"] = m.Content;
    e["isWaiting"] = m.isWaiting;
    e["isQue"] = m.isQue;
    e["UniqueID"] = m.UniqueID();
    if (!m.Versions.empty()) {
      e["Versions"] = m.Versions;
      e["Chosen"] = m.Chosen;
    }
    out.push_back(std::move(e));
  }
  // Bytes that are not valid UTF-8 become the replacement character; the default handler would
  // throw and the save would fail. "Content" and its chosen version are changed alike, so they
  // still match on reading.
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Reading stops at the first bad entry and returns nothing of the entries before it, so a caller
// gets the whole conversation or none.
std::optional<std::vector<GptMessage>> GptHistoryFromJson(const std::string& text, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::vector<GptMessage>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // With exceptions turned off, a syntax error gives a discarded value, tested next.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return fail("the stored history is not JSON");
  if (!j.is_array()) return fail("the stored history is not a JSON array");
  std::vector<GptMessage> out;
  out.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& e = j[i];
    std::string at = "entry " + std::to_string(i);
    if (!e.is_object()) return fail(at + " is not an object");
    GptMessage m;
    // A missing "Role" leaves the default System, but a null one is refused, unlike null in the
    // other optional members.
    if (auto it = e.find("Role"); it != e.end()) {
      if (!it->is_number_integer() || !json_read::ReadsAs<int>(*it)) return fail(at + ": \"Role\" is not a whole number");
      int role = it->get<int>();
      if (role < 0 || role > 2) return fail(at + ": \"Role\" " + std::to_string(role) + " names no author");
      m.Role = static_cast<GptRole>(role);
    }
    if (auto it = e.find("Content"); it != e.end() && !it->is_null()) {
      if (!it->is_string()) return fail(at + ": \"Content\" is not a text");
      m.Content = it->get<std::string>();
    }
    for (const char* flag : {"isWaiting", "isQue"}) {
      auto it = e.find(flag);
      if (it == e.end() || it->is_null()) continue;
      if (!it->is_boolean()) return fail(at + ": \"" + flag + "\" is not true or false");
      (std::string(flag) == "isWaiting" ? m.isWaiting : m.isQue) = it->get<bool>();
    }
    if (auto it = e.find("Versions"); it != e.end() && !it->is_null()) {
      if (!it->is_array()) return fail(at + ": \"Versions\" is not a list of texts");
      for (const nlohmann::json& v : *it) {
        if (!v.is_string()) return fail(at + ": \"Versions\" is not a list of texts");
        m.Versions.push_back(v.get<std::string>());
      }
      // Once "Versions" is there, "Chosen" is required. An empty "Versions" list is refused too,
      // as no index fits it.
      auto chosen = e.find("Chosen");
      if (chosen == e.end() || !chosen->is_number_integer() || !json_read::ReadsAs<int>(*chosen))
        return fail(at + ": \"Chosen\" is not a whole number");
      m.Chosen = chosen->get<int>();
      // The range is tested before the index is used. With versions "a" and "b", "Chosen" 1 passes
      // only if "Content" is "b"; this keeps the text shown and the text sent the same.
      if (m.Chosen < 0 || m.Chosen >= static_cast<int>(m.Versions.size()) ||
          m.Versions[static_cast<size_t>(m.Chosen)] != m.Content)
        return fail(at + ": \"Chosen\" does not name the version in \"Content\"");
    }
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace solvane
