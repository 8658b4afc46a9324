#pragma once
// One entry of an AI conversation and the outcome of one reply request.
#include <optional>
#include <string>
#include <vector>

namespace solvane {

// The author of a message. The wire names are "system", "user" and "assistant".
enum class GptRole : int { System = 0, User = 1, Assistant = 2 };

// "System", "User" or "Assistant" (the enumeration name; "System" for any other value).
const char* GptRoleName(GptRole role);

struct GptMessage {
  GptRole Role = GptRole::System;
  // System: the prompt. User: the player's words as typed or chosen. Assistant: the reply
  // text as received (after the prefix stripping), usually a structured JSON text.
  std::string Content;
  bool isWaiting = false;  // a placeholder for a requested reply: shown as typing, never sent
  bool isQue = false;      // hidden from display (nothing creates such entries; stored as is)
  // Assistant, once regenerated: every version of the reply, oldest first, with Content the
  // one chosen (Versions[Chosen]), which is the one requests send. Empty for a reply that has
  // only one version.
  std::vector<std::string> Versions;
  int Chosen = 0;

  GptMessage() = default;
  GptMessage(GptRole role, std::string content, bool waiting = false, bool que = false)
      : Role(role), Content(std::move(content)), isWaiting(waiting), isQue(que) {}

  // The role's name followed directly by the content ("Assistant{...}"): keys the chat
  // screen's cache of parsed replies.
  std::string UniqueID() const { return std::string(GptRoleName(Role)) + Content; }

  // How many versions the reply has (1 without Versions).
  int VersionCount() const { return Versions.empty() ? 1 : static_cast<int>(Versions.size()); }
  // Every version's text, oldest first (the content alone without Versions).
  std::vector<std::string> AllVersions() const {
    return Versions.empty() ? std::vector<std::string>{Content} : Versions;
  }

  // {Assistant, "", waiting}: the typing placeholder.
  static GptMessage Waiting() { return GptMessage(GptRole::Assistant, "", true, false); }

  bool operator==(const GptMessage& o) const {
    return Role == o.Role && Content == o.Content && isWaiting == o.isWaiting && isQue == o.isQue &&
           Versions == o.Versions && Chosen == o.Chosen;
  }
};

// What one reply request came back with; handed to the requester's callback.
struct GptResponse {
  bool Success = false;           // the exchange succeeded (the conversation may turn it off)
  std::string Error;              // the reason when Success is false
  std::vector<GptMessage> Messages;  // exactly one Assistant message on success
  int TokenUsage = 0;             // the reply's "usage"."total_tokens"
  bool HasLimitContent = false;   // the reply was refused for a limited word (by the server or the app)
  bool WithheldByServer = false;  // the server withheld the reply (envelope code 422): nothing was charged
  bool TransportFailure = false;  // no HTTP answer arrived (refused, timed out, name not found)
  long HttpStatus = 0;            // the HTTP status of the answer; 0 when none arrived
  int gems = 0;                   // the player's balance after the backend answered
  bool gemsReported = false;      // the reply carried that balance (a reply without it leaves
                                  // the local balance alone instead of reading as 0 gems)
  bool formatted = false;         // the backend says the text is in a structured format
};

// The stored form of a history: a JSON array of {"Role": number, "Content", "isWaiting",
// "isQue", "UniqueID"} ("UniqueID" is written for readers of the stored text and ignored on
// reading), plus "Versions" (array of texts) and "Chosen" (0-based index) on a reply that has
// several versions; "Content" stays the chosen version, so a reader that ignores the two keys
// reads the conversation as shown. Missing members keep their defaults, unknown ones are
// ignored.
std::string GptHistoryToJson(const std::vector<GptMessage>& history);
// nullopt with `error` naming the entry and member at fault when the text is not the stored
// form (not JSON, not an array, a member of the wrong type, a role outside 0–2, "Chosen"
// outside "Versions" or naming another text than "Content").
std::optional<std::vector<GptMessage>> GptHistoryFromJson(const std::string& text, std::string* error = nullptr);

}  // namespace solvane
