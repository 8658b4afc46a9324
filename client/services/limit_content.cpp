/*
 * Converts the limit-content record between three shapes: the downloaded file, the LimitContent
 * struct and the stored JSON. The file reader is strict and throws on a missing or null member,
 * while the reader of the stored form accepts absent members and reports trouble through its
 * return value. The two JSON shapes use different key spellings ("replace_premium" against
 * "ReplacePremium"), so neither reader can take the other's text.
 */
#include "client/services/limit_content.h"

#include <nlohmann/json.hpp>

#include "client/services/json_readers.h"
#include "engine/core/log.h"

namespace solvane {

using nlohmann::json;
using nlohmann::ordered_json;
namespace jr = json_readers;

LimitContent ReadLimitContent(const std::string& text) {
  static constexpr const char* kWhere = "limitcontent.json";
  json j = jr::ParseObject(text, kWhere);
  const json& contents = jr::Require(j, "contents", kWhere);
  if (!contents.is_array()) throw BackendFormatError("limitcontent.json: \"contents\" is not an array");
  LimitContent out;
  // Engages the optional at once, so a file whose array is empty yields an empty list, which is
  // stored as [] and not as null.
  out.Contents.emplace();
  for (size_t i = 0; i < contents.size(); ++i) {
    const json& e = contents[i];
    // A string is taken without its quotes, and a number such as 12 becomes "12". Null becomes the
    // empty text, so the check below drops it.
    std::string entry = e.is_string() ? e.get<std::string>() : e.is_null() ? "" : e.dump();
    // An empty entry would be found in every text and refuse every reply.
    if (entry.empty()) {
      engine::Log::Warning("limitcontent.json: contents[{}] is empty and is left out", i);
      continue;
    }
    out.Contents->push_back(std::move(entry));
  }
  out.Name = jr::AsText(jr::Require(j, "name", kWhere), "name", kWhere);
  out.Replace = jr::AsText(jr::Require(j, "replace", kWhere), "replace", kWhere);
  out.ReplacePremium = jr::AsText(jr::Require(j, "replace_premium", kWhere), "replace_premium", kWhere);
  return out;
}

std::string LimitContentToJson(const LimitContent& c) {
  // ordered_json writes members in the order they are assigned; plain json would sort them by key
  // and put "Contents" first.
  ordered_json j;
  auto text = [](const std::optional<std::string>& s) { return s ? ordered_json(*s) : ordered_json(nullptr); };
  j["Name"] = text(c.Name);
  j["Contents"] = c.Contents ? ordered_json(*c.Contents) : ordered_json(nullptr);
  j["Replace"] = text(c.Replace);
  j["ReplacePremium"] = text(c.ReplacePremium);
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<LimitContent> LimitContentFromJson(const std::string& text, std::string* error) {
  // With exceptions turned off, malformed text gives a discarded value, which is tested below.
  json j = json::parse(text, nullptr, false);
  auto fail = [&](std::string why) -> std::optional<LimitContent> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (j.is_discarded() || !j.is_object()) return fail("the stored limit-content record is not a JSON object");
  LimitContent c;
  auto text_member = [&](const char* key, std::optional<std::string>& out) {
    // An absent or null member leaves the optional empty and still counts as success; a value of
    // another type is what makes the lambda return false.
    if (auto it = j.find(key); it != j.end() && !it->is_null()) {
      if (!it->is_string()) return false;
      out = it->get<std::string>();
    }
    return true;
  };
  if (!text_member("Name", c.Name) || !text_member("Replace", c.Replace) ||
      !text_member("ReplacePremium", c.ReplacePremium)) {
    return fail("a text member of the stored limit-content record is not a string");
  }
  if (auto it = j.find("Contents"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) return fail("\"Contents\" of the stored limit-content record is not an array");
    c.Contents.emplace();
    for (const auto& e : *it) {
      if (!e.is_string()) return fail("\"Contents\" of the stored limit-content record holds a non-string");
      c.Contents->push_back(e.get<std::string>());
    }
  }
  return c;
}

}  // namespace solvane
