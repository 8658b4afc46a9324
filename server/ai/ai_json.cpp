/*
 * Converts between JSON text and the plain structs used for chat, speech and voice lines. Text
 * parsed here is checked for nesting depth first and then parsed without exceptions, so malformed
 * input becomes an ordinary error result. The request and voice-line readers stop at the first bad
 * field, put its description in error and set value only once everything has passed. The readers
 * of model output are more forgiving and look for a usable reply inside surrounding text. Writers
 * build an ordered tree and send it through one dump helper, which fixes the key order.
 */
#include "server/ai/ai_json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/json_nesting.h"
#include "protocol/backend_api.h"
#include "server/api/request_json.h"

namespace server::ai {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

template <typename J>
std::string Dump(const J& j) {
  // Compact output on one line. The replace handler turns invalid UTF-8 into U+FFFD; the default
  // handler would throw, and these strings can come from players or models.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}


// Any JSON from outside (the app's history, a model's reply): too deep a text is no object.
std::optional<json> ParseAnyObject(std::string_view text) {
  // The depth is measured on the raw text, before any tree is built from it.
  if (engine::JsonNestsDeeperThan(text)) return std::nullopt;
  // With exceptions off, a syntax error yields a discarded value, tested on the next line. Text
  // after the closing brace is a syntax error too, so prose around an object makes the whole text
  // fail.
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// An absent key passes, but a key present with null does not.
bool IsStringOrAbsent(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() || it->is_string();
}

// The presence of "words" picks the format. Once it is there, "narration" is not consulted, so
// {"words": 5, "narration": "x"} is rejected rather than read as the second format.
bool IsStructuredObject(const json& j) {
  if (auto words = j.find("words"); words != j.end()) {
    if (!words->is_string()) return false;
    if (auto emotion = j.find("emotion"); emotion != j.end()) {
      if (!emotion->is_string() || emotion->get_ref<const std::string&>().empty()) return false;
    }
    if (!IsStringOrAbsent(j, "psychological_thoughts") || !IsStringOrAbsent(j, "limb_movement")) return false;
    // Key names and their number are left open here, so an empty object passes; only the value
    // types matter.
    if (auto options = j.find("options"); options != j.end()) {
      if (!options->is_object()) return false;
      for (const auto& o : options->items()) {
        if (!o.value().is_string()) return false;
      }
    }
    return true;
  }
  // In the second format a "character" that is present may have any type but null, and an absent
  // one passes.
  if (auto narration = j.find("narration"); narration != j.end()) {
    if (!narration->is_string()) return false;
    auto character = j.find("character");
    return character == j.end() || !character->is_null();
  }
  return false;
}

// Both positions are inclusive, hence the + 1: for " ab\n" b is 1 and e is 2, giving two
// characters. Text of nothing but whitespace gives an empty string.
std::string Trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// Errors return early with value unset, so a caller never gets a half-read turn.
api::Parsed<ChatTurn> ParseChatRequest(std::string_view body, const ChatRequestLimits& limits) {
  api::Parsed<ChatTurn> out;
  auto j = api::ParseRequestObject(body, out.error);
  if (!j) return out;
  ChatTurn turn;
  auto messages = j->find("messages");
  if (messages == j->end() || !messages->is_array()) {
    out.error = "field \"messages\" must be an array";
    return out;
  }
  if (messages->empty()) {
    out.error = "field \"messages\" must not be empty";
    return out;
  }
  // Checked before the loop so that an oversized history is refused without copying its messages.
  // With the default limit, 1000 messages pass and 1001 fail.
  if (messages->size() > limits.max_messages) {
    out.error = fmt::format("field \"messages\" holds more than {} messages", limits.max_messages);
    return out;
  }
  for (size_t i = 0; i < messages->size(); ++i) {
    const json& m = (*messages)[i];
    if (!m.is_object()) {
      out.error = fmt::format("messages[{}] must be an object", i);
      return out;
    }
    auto role = m.find("role");
    if (role == m.end() || !role->is_string()) {
      out.error = fmt::format("messages[{}].role must be \"system\", \"user\" or \"assistant\"", i);
      return out;
    }
    ChatMessage msg;
    const auto& r = role->get_ref<const std::string&>();
    if (r == "system") msg.role = Role::System;
    else if (r == "user") msg.role = Role::User;
    else if (r == "assistant") msg.role = Role::Assistant;
    else {
      out.error = fmt::format("messages[{}].role must be \"system\", \"user\" or \"assistant\"", i);
      return out;
    }
    // A missing or null content is accepted and leaves the message without text; any other
    // non-string type is an error.
    auto content = m.find("content");
    if (content != m.end() && !content->is_null()) {
      if (!content->is_string()) {
        out.error = fmt::format("messages[{}].content must be a string", i);
        return out;
      }
      msg.content = content->get<std::string>();
    }
    // The limit counts bytes, so text outside ASCII reaches it with fewer characters.
    if (msg.content.size() > limits.max_content_bytes) {
      out.error = fmt::format("messages[{}].content is longer than {} bytes", i, limits.max_content_bytes);
      return out;
    }
    turn.messages.push_back(std::move(msg));
  }
  if (auto lite = j->find("is_lite_model"); lite != j->end() && !lite->is_null()) {
    if (!lite->is_boolean()) {
      out.error = "field \"is_lite_model\" must be true or false";
      return out;
    }
    turn.lite = lite->get<bool>();
  }
  if (auto max = j->find("max_tokens"); max != j->end() && !max->is_null()) {
    // The parser stores non-negative integers as unsigned and negative ones as signed, so each is
    // read in its own type. 0 and -3 fail the comparison, and 1.0 fails because it is a float.
    bool positive = max->is_number_unsigned() ? max->get<uint64_t>() >= 1
                                              : max->is_number_integer() && max->get<int64_t>() >= 1;
    if (!positive) {
      out.error = "field \"max_tokens\" must be a positive integer";
      return out;
    }
    uint64_t n = max->is_number_unsigned() ? max->get<uint64_t>() : static_cast<uint64_t>(max->get<int64_t>());
    // The minimum is taken in 64 bits before narrowing to int. With a cap of 4096, a request for
    // 5000000000 becomes 4096 instead of wrapping in the cast.
    turn.max_tokens = static_cast<int>(std::min<uint64_t>(n, static_cast<uint64_t>(limits.max_tokens_cap)));
  }
  // Optional, and bounded by the same count and size limits as the messages. Unlike message
  // content, an entry may not be null.
  if (auto replaced = j->find(protocol::kReplacedReplies); replaced != j->end() && !replaced->is_null()) {
    if (!replaced->is_array() || replaced->size() > limits.max_messages) {
      out.error = fmt::format("field \"{}\" must be an array of at most {} strings", protocol::kReplacedReplies,
                              limits.max_messages);
      return out;
    }
    for (size_t i = 0; i < replaced->size(); ++i) {
      const json& r = (*replaced)[i];
      if (!r.is_string() || r.get_ref<const std::string&>().size() > limits.max_content_bytes) {
        out.error = fmt::format("{}[{}] must be a string of at most {} bytes", protocol::kReplacedReplies, i,
                                limits.max_content_bytes);
        return out;
      }
      turn.replaced_replies.push_back(r.get<std::string>());
    }
  }
  out.value = std::move(turn);
  return out;
}

std::string ChatReplyJson(const ProviderResult& result, int64_t gem) {
  ordered_json j;
  j["usage"] = ordered_json{{"total_tokens", result.total_tokens}};
  j["user"] = ordered_json{{"gem", gem}};
  ordered_json choice;
  choice["message"] = ordered_json{{"role", "assistant"}, {"content", result.content}};
  choice["finish_reason"] = result.finish_reason;
  choice["index"] = 0;
  // array() spells out the one-element list, since braces around a single JSON value can also be
  // taken as a copy of that value.
  j["choices"] = ordered_json::array({choice});
  j["is_formatted"] = result.formatted;
  return Dump(j);
}

std::string StructuredReplyJson(const StructuredReply& reply) {
  ordered_json j;
  j["words"] = reply.words;
  j["emotion"] = reply.emotion;
  j["psychological_thoughts"] = reply.thoughts;
  // Options map to letters by position, so reply.options must hold three entries.
  j["options"] = ordered_json{{"A", reply.options[0]}, {"B", reply.options[1]}, {"C", reply.options[2]}};
  j["limb_movement"] = reply.gesture;
  return Dump(j);
}

std::optional<StructuredReply> ReadStructuredReply(std::string_view text) {
  auto j = ParseAnyObject(text);
  // IsStructuredObject also accepts the narration format, which has no place in StructuredReply,
  // so "words" is required separately. Its type checks also mean the value() calls below cannot
  // throw on a wrong type.
  if (!j || !IsStructuredObject(*j) || !j->contains("words")) return std::nullopt;
  StructuredReply r;
  r.words = j->value("words", "");
  r.emotion = j->value("emotion", "");
  r.thoughts = j->value("psychological_thoughts", "");
  r.gesture = j->value("limb_movement", "");
  if (auto options = j->find("options"); options != j->end()) {
    size_t i = 0;
    // Slots are filled in iteration order, which for this json type is sorted by key, not by the
    // order in the text. {"C": "z", "A": "x"} puts x in slot 0 and z in slot 1. Entries beyond the
    // last slot are dropped.
    for (const auto& o : options->items()) {
      if (i < r.options.size()) r.options[i++] = o.value().get<std::string>();
    }
  }
  return r;
}

bool IsStructuredReply(std::string_view text) {
  auto j = ParseAnyObject(text);
  return j && IsStructuredObject(*j);
}

// Tries the narrowest reading first and validates every candidate, so a fenced block or a pair of
// braces that is not a structured reply is passed over. The result is a slice of the input with
// its inner spacing kept.
std::optional<std::string> ExtractStructuredReply(std::string_view text) {
  std::string t = Trimmed(text);
  if (IsStructuredReply(t)) return t;
  // ```json ... ``` fences.
  if (size_t fence = t.find("```"); fence != std::string::npos) {
    // Starting after the newline skips a language tag: in "```json\n{...}\n```" the fence is at 0,
    // start is 7 and the inner text begins at 8. A lone fence makes end equal to fence, which lies
    // before start, so the test fails and the brace search below takes over. So does a fence with
    // no newline after it.
    size_t start = t.find('\n', fence);
    size_t end = t.rfind("```");
    if (start != std::string::npos && end != std::string::npos && end > start) {
      std::string inner = Trimmed(std::string_view(t).substr(start + 1, end - start - 1));
      if (IsStructuredReply(inner)) return inner;
    }
  }
  // For `Sure: {"words":"Hi"} ok` first is 6 and last is 19, so 14 characters are tested. A stray
  // brace in the prose widens the slice and makes it fail to parse.
  size_t first = t.find('{');
  size_t last = t.rfind('}');
  if (first != std::string::npos && last != std::string::npos && last > first) {
    std::string inner = t.substr(first, last - first + 1);
    if (IsStructuredReply(inner)) return inner;
  }
  return std::nullopt;
}

// Looser than IsStructuredReply: only the spoken field has to be a string, so a reply with a bad
// "emotion" still yields its words. "words" wins over "narration", and anything else comes back
// unchanged.
std::string SpokenWords(std::string_view reply) {
  auto j = ParseAnyObject(reply);
  if (j) {
    if (auto w = j->find("words"); w != j->end() && w->is_string()) return w->get<std::string>();
    if (auto n = j->find("narration"); n != j->end() && n->is_string()) return n->get<std::string>();
  }
  return std::string(reply);
}

std::string WrapPlayerMessageJson(std::string_view name, std::string_view text) {
  ordered_json j = ordered_json::object();
  // Name and text go in as values and are escaped by the dump: Ann saying a"b becomes
  // {"Ann":"Human: a\"b"}.
  j[std::string(name)] = "Human: " + std::string(text);
  return Dump(j);
}

std::string CompletionRequestJson(std::string_view model, const std::vector<UpstreamMessage>& messages,
                                  int max_tokens, bool json_mode) {
  ordered_json j;
  j["model"] = std::string(model);
  ordered_json list = ordered_json::array();
  for (const UpstreamMessage& m : messages) list.push_back(ordered_json{{"role", m.role}, {"content", m.content}});
  j["messages"] = std::move(list);
  j["max_tokens"] = max_tokens;
  // Outside JSON mode the key is left out altogether, not sent as null.
  if (json_mode) j["response_format"] = ordered_json{{"type", "json_object"}};
  return Dump(j);
}

// Only the first choice is read. Its text is mandatory; finish_reason and usage are optional and
// keep their defaults when absent or of another type. ok turns true on the last step, so each
// early return reports failure with error set.
Completion ParseCompletion(std::string_view body) {
  Completion c;
  if (engine::JsonNestsDeeperThan(body)) {
    c.error = "the model's reply nests too deep";
    return c;
  }
  json j = json::parse(body.begin(), body.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    c.error = "the model's reply is not JSON";
    return c;
  }
  auto choices = j.find("choices");
  if (choices == j.end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object()) {
    c.error = "the model's reply has no choices";
    return c;
  }
  const json& first = (*choices)[0];
  auto message = first.find("message");
  if (message == first.end() || !message->is_object()) {
    c.error = "the model's reply has no message";
    return c;
  }
  auto content = message->find("content");
  // A null content also fails here, even if the rest of the message is well formed.
  if (content == message->end() || !content->is_string()) {
    c.error = "the model's reply has no text";
    return c;
  }
  c.content = content->get<std::string>();
  if (auto finish = first.find("finish_reason"); finish != first.end() && finish->is_string()) {
    c.finish_reason = finish->get<std::string>();
  }
  if (auto usage = j.find("usage"); usage != j.end() && usage->is_object()) {
    if (auto total = usage->find("total_tokens"); total != usage->end() && total->is_number_integer()) {
      c.total_tokens = total->get<int64_t>();
    }
  }
  c.ok = true;
  return c;
}

// Best effort: a body that is not a JSON object gives an empty string, not an error.
std::string UpstreamErrorMessage(std::string_view body) {
  if (engine::JsonNestsDeeperThan(body)) return {};
  json j = json::parse(body.begin(), body.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return {};
  std::string message;
  // Accepts {"error": "text"} and {"error": {"message": "text"}}. If neither yields text, the
  // top-level "message" is tried.
  if (auto e = j.find("error"); e != j.end()) {
    if (e->is_string()) message = e->get<std::string>();
    else if (e->is_object() && e->contains("message") && (*e)["message"].is_string()) message = (*e)["message"].get<std::string>();
  }
  if (message.empty()) {
    if (auto m = j.find("message"); m != j.end() && m->is_string()) message = m->get<std::string>();
  }
  if (message.size() > 200) message.resize(200);
  return message;
}

api::Parsed<SpeechRequest> ParseSpeechRequest(std::string_view body, size_t max_text_bytes) {
  api::Parsed<SpeechRequest> out;
  auto j = api::ParseRequestObject(body, out.error);
  if (!j) return out;
  SpeechRequest r;
  auto text = j->find("text");
  if (text == j->end() || !text->is_string()) {
    out.error = "field \"text\" must be a string";
    return out;
  }
  r.text = text->get<std::string>();
  // Trimming serves only this test. The text keeps its outer whitespace, which counts towards the
  // byte limit below.
  if (Trimmed(r.text).empty()) {
    out.error = "field \"text\" must not be empty";
    return out;
  }
  if (r.text.size() > max_text_bytes) {
    out.error = fmt::format("field \"text\" is longer than {} bytes", max_text_bytes);
    return out;
  }
  auto speaker = j->find("speaker");
  if (speaker == j->end() || !speaker->is_string() || speaker->get_ref<const std::string&>().empty()) {
    out.error = "field \"speaker\" must be a voice name";
    return out;
  }
  r.speaker = speaker->get<std::string>();
  if (r.speaker.size() > 64) {
    out.error = "field \"speaker\" is longer than 64 bytes";
    return out;
  }
  if (auto pitch = j->find("pitch"); pitch != j->end() && !pitch->is_null()) {
    // The unsigned test catches values too large for int64_t: 18446744073709551615 would read as
    // -1 there and pass the range check.
    if (!pitch->is_number_integer() || pitch->get<int64_t>() < -50 || pitch->get<int64_t>() > 50 ||
        (pitch->is_number_unsigned() && pitch->get<uint64_t>() > 50)) {
      out.error = "field \"pitch\" must be an integer between -50 and 50";
      return out;
    }
    r.pitch = static_cast<int>(pitch->get<int64_t>());
  }
  out.value = std::move(r);
  return out;
}

namespace {

// Reads an array of strings at `key` of `obj`; errors name `path`.
bool ReadStrings(const json& obj, const char* key, const std::string& path, std::vector<std::string>& out,
                 std::string& error) {
  // A missing key is no error and leaves out untouched; a caller that needs entries must check for
  // them itself.
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_array()) {
    error = fmt::format("{}.{} must be an array of strings", path, key);
    return false;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const json& v = (*it)[i];
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
      error = fmt::format("{}.{}[{}] must be a non-empty string", path, key, i);
      return false;
    }
    // Placeholders are checked while loading, so a misspelt one is reported with its exact
    // position in the file.
    if (auto bad = offline::UnknownPlaceholder(v.get_ref<const std::string&>())) {
      error = fmt::format("{}.{}[{}] uses the unknown placeholder {}", path, key, i, *bad);
      return false;
    }
    out.push_back(v.get<std::string>());
  }
  return true;
}

}  // namespace

api::Parsed<offline::CharacterLines> ParseVoiceLines(std::string_view text) {
  api::Parsed<offline::CharacterLines> out;
  if (engine::JsonNestsDeeperThan(text)) {
    out.error = fmt::format("nests deeper than {} levels", engine::kMaxJsonNesting);
    return out;
  }
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    out.error = "not valid JSON";
    return out;
  }
  if (!j.is_object()) {
    out.error = "must be a JSON object";
    return out;
  }
  offline::CharacterLines lines;
  auto character = j.find("character");
  if (character == j.end() || !character->is_string() || character->get_ref<const std::string&>().empty()) {
    out.error = "key \"character\" must be the character's name";
    return out;
  }
  lines.name = character->get<std::string>();
  if (auto nick = j.find("nickname"); nick != j.end()) {
    if (!nick->is_string()) {
      out.error = "key \"nickname\" must be a string";
      return out;
    }
    lines.nickname = nick->get<std::string>();
  }
  // The empty path makes messages start with a dot, as in ".openers[2] must be a non-empty
  // string".
  if (!ReadStrings(j, "openers", "", lines.openers, out.error)) {
    out.error = out.error.substr(1);  // no leading "."
    return out;
  }
  auto kinds = j.find("kinds");
  if (kinds == j.end() || !kinds->is_object()) {
    out.error = "key \"kinds\" must be an object of kinds";
    return out;
  }
  for (const auto& item : kinds->items()) {
    std::string path = "kinds." + item.key();
    auto kind = offline::KindFromName(item.key());
    if (!kind) {
      out.error = fmt::format("{}: unknown kind (see docs/server.md for the kinds)", path);
      return out;
    }
    if (!item.value().is_object()) {
      out.error = fmt::format("{} must be an object", path);
      return out;
    }
    const json& k = item.value();
    // The kind's enum value is the index into pools, and the reference fills that pool in place.
    offline::LinePool& pool = lines.pools[static_cast<size_t>(*kind)];
    if (!ReadStrings(k, "words", path, pool.words, out.error) ||
        !ReadStrings(k, "thoughts", path, pool.thoughts, out.error) ||
        !ReadStrings(k, "gestures", path, pool.gestures, out.error)) {
      return out;
    }
    // Also catches a missing "words" key, which ReadStrings lets through. Thoughts, gestures and
    // options may stay empty.
    if (pool.words.empty()) {
      out.error = fmt::format("{}.words must hold at least one line", path);
      return out;
    }
    if (auto options = k.find("options"); options != k.end()) {
      if (!options->is_array()) {
        out.error = fmt::format("{}.options must be an array of [A, B, C] triples", path);
        return out;
      }
      for (size_t i = 0; i < options->size(); ++i) {
        const json& o = (*options)[i];
        bool ok = o.is_array() && o.size() == 3;
        // ok guards the loop, so elements are indexed only after the size is known to be 3, and
        // the first bad one ends it.
        for (size_t n = 0; ok && n < 3; ++n) ok = o[n].is_string() && !o[n].get_ref<const std::string&>().empty();
        if (!ok) {
          out.error = fmt::format("{}.options[{}] must be three non-empty strings", path, i);
          return out;
        }
        pool.options.push_back({o[0].get<std::string>(), o[1].get<std::string>(), o[2].get<std::string>()});
      }
    }
  }
  // Refusing unknown top-level keys exposes typos: "opener" would otherwise be ignored and its
  // lines lost. This runs last, so errors in known keys are reported first.
  for (const auto& item : j.items()) {
    if (item.key() != "character" && item.key() != "nickname" && item.key() != "openers" && item.key() != "kinds") {
      out.error = fmt::format("unknown key \"{}\"", item.key());
      return out;
    }
  }
  out.value = std::move(lines);
  return out;
}

}  // namespace server::ai
