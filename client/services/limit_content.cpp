/*
 * Turns limit-content data from JSON into LimitContent and back, in two forms with different keys.
 * The content server's form has lower-case keys and is read strictly, ending in an exception. The
 * stored form has capitalised keys, is written from the record and read back with nullopt as the
 * failure result. A list that is present but empty stays distinct from an absent one throughout.
 */
#include "client/services/limit_content.h"

#include <nlohmann/json.hpp>

#include "client/core/json_read.h"
#include "client/services/backend_format_error.h"
#include "engine/core/log.h"

namespace solvane {

using nlohmann::json;
using nlohmann::ordered_json;

LimitContent ReadLimitContent(const std::string& text) {
  static const std::string kWhere = "limitcontent.json";
  try {
    json j = json_read::Parse(text, kWhere);
    json_read::RequireObject(j, kWhere);
    auto contents = j.find("contents");
    if (contents == j.end()) throw json_read::Error(kWhere + ": the key \"contents\" is missing");
    const std::string at = json_read::At(kWhere, "contents");
    if (!contents->is_array()) throw json_read::Error(at + ": expected a list");
    LimitContent out;
    // Makes the list present before any entry is read, so "contents": [] yields an empty list,
    // which is stored as [] and not as null.
    out.Contents.emplace();
    for (size_t i = 0; i < contents->size(); ++i) {
      const json& e = (*contents)[i];
      std::string entry;
      // A null entry skips the conversion and stays empty, so the check below drops it just like
      // "" and the rest of the file still loads.
      if (!e.is_null()) json_read::Value(e, entry, json_read::At(at, i), json_read::AnyText{});
      // An empty entry would be found in every text and refuse every reply.
      if (entry.empty()) {
        engine::Log::Warning("limitcontent.json: contents[{}] is empty and is left out", i);
        continue;
      }
      out.Contents->push_back(std::move(entry));
    }
    auto text = [&](const char* key, std::optional<std::string>& member) {
      std::string value;
      json_read::RequiredField(j, key, value, kWhere, json_read::AnyText{});
      member = std::move(value);
    };
    text("name", out.Name);
    text("replace", out.Replace);
    text("replace_premium", out.ReplacePremium);
    return out;
  } catch (const json_read::Error& e) {
    // Callers see one exception type whichever step failed; the text from json_read names the
    // place.
    throw BackendFormatError(e.what());
  }
}

std::string LimitContentToJson(const LimitContent& c) {
  // The ordered variant writes members in the order assigned here; plain json would sort them by
  // key.
  ordered_json j;
  auto text = [](const std::optional<std::string>& s) { return s ? ordered_json(*s) : ordered_json(nullptr); };
  j["Name"] = text(c.Name);
  j["Contents"] = c.Contents ? ordered_json(*c.Contents) : ordered_json(nullptr);
  j["Replace"] = text(c.Replace);
  j["ReplacePremium"] = text(c.ReplacePremium);
  // Compact output with non-ASCII text left as UTF-8. The replace handler matters: by default dump
  // throws on invalid UTF-8.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<LimitContent> LimitContentFromJson(const std::string& text, std::string* error) {
  // With exceptions off, bad text gives a discarded value, which the check below turns into
  // nullopt.
  json j = json::parse(text, nullptr, false);
  auto fail = [&](std::string why) -> std::optional<LimitContent> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (j.is_discarded() || !j.is_object()) return fail("the stored limit-content record is not a JSON object");
  LimitContent c;
  auto text_member = [&](const char* key, std::optional<std::string>& out) {
    // Absent and null both leave the member unset and count as success; only a value of another
    // type fails the record.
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
