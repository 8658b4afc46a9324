// Parsing of structured AI replies (nlohmann/json kept to this file).
#include "client/aichat/formatted_gpt_response.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/core/debug_util.h"
#include "client/services/log_event_manager.h"

namespace solvane {
namespace {

using json = nlohmann::ordered_json;

// A member of the wrong shape inside a format that does not tolerate it.
struct FormatBroken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Returns a reference into the JSON value, so it must not outlive the parsed document. The throw
// ends the reading of the whole reply, not just of this member.
const std::string& TextOf(const json& v, const char* key) {
  if (!v.is_string()) throw FormatBroken(std::string("\"") + key + "\" is not a text");
  return v.get_ref<const std::string&>();
}

// Any non-null value as text: a string as it is, anything else as its JSON text.
std::string AsText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

void LogSerializeFail(const std::string& raw) {
  LogEventManager::Instance().LogNormalEvent(LogEventType::JsonSerializeFail, {{"rawMessage", raw}, {"is_retry", false}});
}
void LogLackField(const std::string& raw) {
  LogEventManager::Instance().LogNormalEvent(LogEventType::JsonLackField, {{"rawMessage", raw}});
}

// The mood is parsed before the word is moved away; swapping the two lines would parse a
// moved-from string.
void SetMood(FormattedGptResponse& r, std::string word) {
  r.MoodEnum = ParseGPTMood(word);
  r.Emotion = std::move(word);
}

// Every member is optional, but one of the wrong type throws. Members read before it stay set:
// with a good "emotion" and a numeric "psychological_thoughts", the mood is kept and Text becomes
// the raw reply.
void ReadFirstFormat(const json& o, FormattedGptResponse& r) {
  if (auto it = o.find("words"); it != o.end()) r.Text = TextOf(*it, "words");
  if (auto it = o.find("emotion"); it != o.end()) {
    const std::string& word = TextOf(*it, "emotion");
    if (word.empty()) throw FormatBroken("\"emotion\" is empty");
    SetMood(r, word);
  }
  if (auto it = o.find("psychological_thoughts"); it != o.end()) r.Thought = TextOf(*it, "psychological_thoughts");
  if (auto it = o.find("options"); it != o.end()) {
    if (!it->is_object()) throw FormatBroken("\"options\" is not an object");
    // Only the values are kept, in the order of the reply, because the JSON type is the ordered
    // one: {"B": …, "A": …} gives the text of B first.
    for (const auto& [key, value] : it->items()) r.Options.push_back(TextOf(value, "options"));
  }
  if (auto it = o.find("limb_movement"); it != o.end()) r.Actions.push_back(TextOf(*it, "limb_movement"));
}

void ReadCharacter(const json& character, FormattedGptResponse& r, const std::string& raw) {
  // An object is written out and a text is taken as it is, so both shapes go through the same
  // parse. With exceptions off, bad JSON comes back as a discarded value.
  json inner = json::parse(AsText(character), nullptr, false);
  if (inner.is_discarded() || !inner.is_object()) {
    LogLackField(raw);
    return;
  }
  // The mood decides whether the rest is read: without it, interaction and subconscious are
  // skipped even when present. Returning instead of throwing keeps the narration and lets the
  // options still be read.
  auto mood = inner.find("mood");
  if (mood == inner.end() || mood->is_null()) {
    LogLackField(raw);
    return;
  }
  SetMood(r, AsText(*mood));
  if (auto it = inner.find("interaction"); it != inner.end() && !it->is_null()) r.Actions.push_back(AsText(*it));
  if (auto it = inner.find("subconscious"); it != inner.end() && !it->is_null()) r.Thought = AsText(*it);
}

void ReadSecondFormat(json& o, FormattedGptResponse& r, const std::string& raw) {
  const json& narration = o["narration"];
  if (narration.is_null()) throw FormatBroken("\"narration\" is null");
  r.Text = AsText(narration);
  if (auto it = o.find("character"); it != o.end()) {
    if (it->is_null()) throw FormatBroken("\"character\" is null");
    ReadCharacter(*it, r, raw);
  }
  if (auto escaped = o.find("user\\_interactions"); escaped != o.end()) o["user_interactions"] = *escaped;
  auto options = o.find("user_interactions");
  // All or nothing: ["Yes", 3] adds no option and is logged, while an empty array adds none and is
  // not logged.
  bool allTexts = options != o.end() && options->is_array();
  if (allTexts) {
    for (const auto& v : *options) allTexts = allTexts && v.is_string();
  }
  if (allTexts) {
    for (const auto& v : *options) r.Options.push_back(v.get<std::string>());
  } else {
    LogLackField(raw);
  }
  DebugUtil::Log(raw);
}

}  // namespace

FormattedGptResponse::FormattedGptResponse(const std::string& rawMessage) {
  if (rawMessage.empty()) return;
  RawMessage = rawMessage;
  json o = json::parse(rawMessage, nullptr, false);
  // Valid JSON that is no object, such as 42 or a quoted text, also lands here and is shown raw.
  if (o.is_discarded() || !o.is_object()) {
    Text = rawMessage;
    LogSerializeFail(rawMessage);
    return;
  }
  try {
    // "words" is tested first, so a reply holding both keys is read in the first format.
    if (o.contains("words")) {
      ReadFirstFormat(o, *this);
    } else if (o.contains("narration")) {
      ReadSecondFormat(o, *this, rawMessage);
    } else {
      Text = rawMessage;
      LogSerializeFail(rawMessage);
    }
  } catch (const std::exception& e) {
    // What was read so far stays; the text falls back to the reply as it came.
    DebugUtil::LogWarning(std::string("structured reply unreadable: ") + e.what());
    // Replaces whatever the reader had already put into Text.
    Text = rawMessage;
    LogSerializeFail(rawMessage);
  }
}

}  // namespace solvane
