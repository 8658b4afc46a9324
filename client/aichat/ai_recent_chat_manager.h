#pragma once
// The latest AI reply shown per character, for the conversation list's preview line. Keyed by
// the character's numeric Id written in decimal ("2001"); stored under "AIRecentChatKey" as a
// JSON object from id to text. A stored map that cannot be read is kept under
// "AIRecentChatUnreadableKey" and the map starts empty. Plain singleton, main thread.
#include <map>
#include <string>

#include "client/core/singleton.h"

namespace solvane {

class AIRecentChatManager : public SingletonClass<AIRecentChatManager> {
 public:
  // Reads the stored map (start-up).
  void Init() override;
  // Sets the entry and saves.
  void SaveLastChat(const std::string& aiId, const std::string& lastChat);
  // The stored text, "" when there is none.
  std::string GetLastChat(const std::string& aiId) const;
  // Writes the map and flushes the preferences store.
  void Save();

 private:
  friend class SingletonClass<AIRecentChatManager>;
  AIRecentChatManager() = default;
  std::map<std::string, std::string> _lastChats;
};

}  // namespace solvane
