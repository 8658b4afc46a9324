/*
 * Keeps the last chat text per AI id in memory and mirrors it to Prefs as one JSON object. Init
 * must run first: a save rewrites the whole object from memory, so entries not loaded would be
 * lost.
 */
#include "client/aichat/ai_recent_chat_manager.h"

#include <nlohmann/json.hpp>

#include "client/core/debug_util.h"
#include "client/data/pref_keys.h"
#include "engine/prefs/prefs.h"

namespace solvane {

namespace {
constexpr const char* kUnreadableKey = PrefKeys::AIRecentChatUnreadable;
}

void AIRecentChatManager::Init() {
  _lastChats.clear();
  auto& prefs = engine::Prefs::Instance();
  std::string text = prefs.GetString(PrefKeys::AIRecentChat, "");
  if (text.empty()) return;
  // With exceptions off, malformed text yields a discarded value, which is_object rejects.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  bool ok = j.is_object();
  if (ok) {
    for (const auto& [id, value] : j.items()) {
      // Null entries are skipped; any other non-string rejects the whole object.
      if (value.is_string()) _lastChats[id] = value.get<std::string>();
      else if (!value.is_null()) ok = false;
    }
  }
  if (!ok) {
    _lastChats.clear();
    // Set aside now, because the next SaveLastChat overwrites the main key.
    prefs.SetString(kUnreadableKey, text);
    prefs.Save();
    DebugUtil::LogError(std::string(PrefKeys::AIRecentChat) + " is not a JSON object of texts; kept under " + kUnreadableKey);
  }
}

void AIRecentChatManager::SaveLastChat(const std::string& aiId, const std::string& lastChat) {
  _lastChats[aiId] = lastChat;
  Save();
}

std::string AIRecentChatManager::GetLastChat(const std::string& aiId) const {
  auto it = _lastChats.find(aiId);
  return it == _lastChats.end() ? std::string() : it->second;
}

void AIRecentChatManager::Save() {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [id, text] : _lastChats) j[id] = text;
  auto& prefs = engine::Prefs::Instance();
  // By default dump throws on invalid UTF-8; replace substitutes the bad bytes instead.
  prefs.SetString(PrefKeys::AIRecentChat, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  prefs.Save();
}

}  // namespace solvane
