/*
 * Keeps one character's points and level together and turns that state into JSON text and back.
 * AddMood adds the points first, derives the level from the new total, then either commits the
 * rise or pulls the points back under the next boundary. The JSON pair shares one set of keys
 * under the character's name. Reading fills a default object and gives up on the first malformed
 * member, so the caller gets a whole state or nullopt.
 */
#include "client/aichat/intimacy_class.h"

#include <nlohmann/json.hpp>

#include "client/core/json_read.h"
#include "client/core/msg_event_center.h"
#include "client/services/log_event_manager.h"

namespace solvane {

IntimacyClass IntimacyClass::New() {
  IntimacyClass c;
  for (int level = 1; level <= c.MaxLevel; ++level) c.VerticalDrawingToLevelDic[level] = level == 1;
  return c;
}

bool IntimacyClass::AddMood(GPTMood mood, const std::string& roleName) {
  _currentGptMood = mood;
  Intimacy += IntimacyPointsForMood(mood);
  int level = IntimacyLevelForPoints(Intimacy, MaxLevel);
  // A level once reached is kept: a total that maps to a lower level changes the points alone.
  if (level <= IntimacyLevel) return false;
  if (!MoodMayRaiseLevel(mood)) {
    // At level 2 with 85 points, a mood worth 10 gives 95 and reaches level 3 (start 90); if it
    // may not raise the level, the points settle at 89.
    Intimacy = IntimacyLevelStart(IntimacyLevel + 1) - 1;
    return false;
  }
  IntimacyLevel = level;
  auto& bus = MsgEventCenter::Instance();
  bus.Send(EMessageSubject::RoleIntimacyLevelUp);
  bus.Send(EMessageSubject::CloseAIChatSettingShow);
  VerticalDrawingToLevelDic[level] = true;
  LogEventManager::Instance().LogNormalEvent(LogEventType::IntimacyLevelUp, {{"roleName", roleName}, {"level", level}});
  return true;
}

std::string IntimacyToJson(const std::string& roleName, const IntimacyClass& state) {
  nlohmann::ordered_json inner;
  inner["Intimacy"] = state.Intimacy;
  inner["IntimacyLevel"] = state.IntimacyLevel;
  inner["CurrentVerticalDrawingIndex"] = state.CurrentVerticalDrawingIndex;
  nlohmann::ordered_json dic = nlohmann::ordered_json::object();
  for (const auto& [level, unlocked] : state.VerticalDrawingToLevelDic) dic[std::to_string(level)] = unlocked;
  inner["VerticalDrawingToLevelDic"] = std::move(dic);
  nlohmann::ordered_json out;
  out[roleName] = std::move(inner);
  // With the replace handler, invalid UTF-8 in the name becomes a replacement character; the
  // default handler would throw.
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<IntimacyClass> IntimacyFromJson(const std::string& text, const std::string& roleName, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<IntimacyClass> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // The false turns exceptions off, so bad text comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  auto it = j.find(roleName);
  if (it == j.end()) return fail("no member \"" + roleName + "\"");
  if (!it->is_object()) return fail("\"" + roleName + "\" is not an object");
  // Not built with New, so the picture map starts empty and holds what the text lists.
  IntimacyClass c;
  for (auto [key, field] : {std::pair<const char*, int*>{"Intimacy", &c.Intimacy},
                            {"IntimacyLevel", &c.IntimacyLevel},
                            {"CurrentVerticalDrawingIndex", &c.CurrentVerticalDrawingIndex}}) {
    auto v = it->find(key);
    // An absent or null field keeps its default.
    if (v == it->end() || v->is_null()) continue;
    // Read by the shared kit: a whole number in the 32-bit range, never one cut down to another.
    if (!v->is_number_integer() || !json_read::ReadsAs<int>(*v))
      return fail(std::string("\"") + key + "\" is not a whole number");
    *field = v->get<int>();
  }
  if (auto dic = it->find("VerticalDrawingToLevelDic"); dic != it->end() && !dic->is_null()) {
    if (!dic->is_object()) return fail("\"VerticalDrawingToLevelDic\" is not an object");
    for (const auto& [level, unlocked] : dic->items()) {
      size_t used = 0;
      int n = 0;
      try {
        n = std::stoi(level, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // stoi accepts a numeric prefix: "3x" gives 3 with used at 1, and the key's length of 2
      // exposes it.
      if (used != level.size() || !unlocked.is_boolean())
        return fail("\"VerticalDrawingToLevelDic\" entry \"" + level + "\" is not a level with true or false");
      c.VerticalDrawingToLevelDic[n] = unlocked.get<bool>();
    }
  }
  // A stored level of 0 becomes 1 and 14 becomes 10; the points stay as read.
  if (c.IntimacyLevel < 1) c.IntimacyLevel = 1;
  if (c.IntimacyLevel > c.MaxLevel) c.IntimacyLevel = c.MaxLevel;
  return c;
}

}  // namespace solvane
