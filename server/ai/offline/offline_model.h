#pragma once
// The built-in character model: answers a conversation in the first structured format
// without any model server. It recognises the character by name from the system prompt and
// speaks from that character's voice lines (or from lines built from the prompt's settings),
// reads what the player wrote (kind and tone), remembers what the conversation told it (the
// player's name, facts about the player), fills in the player's name and a word of theirs,
// and never says again what it said in its last 10 replies. The same conversation always
// gets the same reply; nothing is kept between requests (the history is the memory).
#include <memory>
#include <string>
#include <vector>

#include "server/ai/chat_types.h"
#include "server/ai/offline/kinds.h"
#include "server/ai/offline/voice_lines.h"

namespace server::ai::offline {

// How a reply was made (for tests and the debug log).
struct ReplyTrace {
  std::string character;       // the character recognised ("" when the prompt names none)
  bool voice_lines = false;    // spoke from the character's voice lines (else built-in lines)
  Kind kind = Kind::Opening;   // what the player's last message was read as
  std::string player_name;     // as remembered ("" when unknown)
  std::string echo;            // the word taken from the player's message
  std::vector<std::string> facts;  // what the player told, second person, oldest first
};

// The mood a kind of message gets: opening, greeting, introduction, compliment and recall
// "Happy"; question and learn "Curious"; tease "Surprised" or "Excited" (by the
// conversation); sad and distress "Sad"; thanks and goodbye "Grateful"; rude "Disappointed";
// statement "Relaxed". `variant` picks between the two tease moods.
const char* MoodFor(Kind kind, uint64_t variant);

class OfflineModel {
 public:
  // `library` is shared read-only; null means no voice lines at all.
  explicit OfflineModel(std::shared_ptr<const VoiceLineLibrary> library);

  // The reply to `messages` (system prompt, then the conversation as the app sends it). Its
  // words differ from those of every reply in `avoid` (the replies a regenerate replaces, as
  // delivered), as they do from the last 10 replies of the conversation.
  StructuredReply Answer(const std::vector<ChatMessage>& messages, ReplyTrace* trace = nullptr,
                         const std::vector<std::string>& avoid = {}) const;

 private:
  std::shared_ptr<const VoiceLineLibrary> library_;
};

}  // namespace server::ai::offline
