#pragma once
// The structured form of one assistant reply: what the character says, its actions, mood,
// inner thought and the answers it suggests.
//
// Two structured formats are understood (JSON objects):
//   first:  {"words", "emotion", "psychological_thoughts", "options": {"A": …}, "limb_movement"}
//   second: {"narration", "character": {"mood", "interaction", "subconscious"} (an object or
//            its JSON text), "user_interactions": [texts]}
// Anything else is shown as it came (Text = the raw reply) and logged as the analytics event
// JsonSerializeFail {"rawMessage", "is_retry": false}; problems inside the second format that
// do not stop it are logged as JsonLackField {"rawMessage"}. Parsing never fails.
#include <optional>
#include <string>
#include <vector>

#include "client/aichat/gpt_mood.h"

namespace solvane {

class FormattedGptResponse {
 public:
  FormattedGptResponse() = default;
  // Parses a reply text (see above).
  explicit FormattedGptResponse(const std::string& rawMessage);

  std::optional<std::string> RawMessage;  // the reply text unchanged; nullopt when it was empty
  std::string Text;                       // what the character says
  std::vector<std::string> Actions;       // gestures, shown in italics after the text
  std::string Emotion;                    // the mood word as the model wrote it
  GPTMood MoodEnum = GPTMood::Others;     // the mood, for intimacy
  std::string Thought;                    // the inner thought, shown on request
  std::vector<std::string> Options;       // suggested answers
};

}  // namespace solvane
