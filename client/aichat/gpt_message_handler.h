#pragma once
// One character's AI conversation while a chat screen shows it: the history sent to the
// backend, the token count of the last reply, the limit-content word list, and the step
// sequence that sends one message and accepts or refuses the reply.
//
// Everything it learns is written to the preferences store at once, so a new handler for the
// same character continues the conversation:
//   "AIChatHistoryKey_" + role    the history (stored form of gpt_message.h)
//   "AIChatTokenUsageKey_" + role the token count of the last accepted reply
//   "AIChatCountKey_" + role      how many times the history was saved
//   "AILimitContentKey"           the last fetched limit-content list (all characters)
// The stored history always ends with an accepted reply, or with the waiting entry of a new
// or reset history: a player message is stored only together with the reply that answered
// it. A stored history that cannot be read is set aside under
// "AIChatHistoryUnreadableKey_" + role (kept, never overwritten by a save), the conversation
// starts anew and TakeRecoveryNotice() gives the screen a line to show the player.
//
// The owner keeps the handler alive while a SendGptMessage task runs (the chat screens stop
// their task before the handler goes). Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/aichat/gpt_message.h"
#include "client/services/limit_content.h"
#include "engine/task/task.h"

namespace solvane {

class GPTMessageHandler {
 public:
  static constexpr int MaxToken = 3670;

  // Opens the conversation: the prompt with "\"UserName\"" replaced by the display name, the
  // stored history (or a new one) and token count; starts the limit-content fetch and asks
  // the review prompt to prepare. `que` (the opening line) is accepted and not used.
  GPTMessageHandler(const std::string& prompt, const std::string& que, const std::string& roleName, bool logContent);
  ~GPTMessageHandler();
  GPTMessageHandler(const GPTMessageHandler&) = delete;
  GPTMessageHandler& operator=(const GPTMessageHandler&) = delete;

  std::string Prompt;
  std::vector<GptMessage> GptMessageHistory;  // entry 0 is the System entry
  std::string CurrentRoleName;
  ::solvane::LimitContent LimitContent;  // the words that make a reply unacceptable, and the notice
  int PromptVersion = 1;  // sent as "X-Chat-Formatter"; the screen sets the character's

  // Entries whose role is not System and that are not hidden, in order (waiting included).
  std::vector<GptMessage> ShowedMessageHistory() const;
  // The stored save counter of this character (0 when none).
  int GetChatCount() const;
  // [{System, Prompt}, the waiting entry].
  std::vector<GptMessage> NewHistory() const;
  // A new history, token count 0, saved (the counter grows by 1).
  void ClearMessageHistory();
  // One exchange: trims the history, appends the player's message (a non-empty `message`),
  // then the waiting entry after a pause of 0.7–1.0 s, sends GPTMessageRefresh, requests a
  // reply, handles it (below) and calls `callBack` once, then sends GPTMessageRefresh [true].
  // An empty message asks for a reply to the history as it is (greeting, regenerated reply).
  // Reply handling: the waiting entry goes; a successful reply's balance is adopted; a reply
  // holding a limited word is refused (LimitContentDetected; Success false, HasLimitContent
  // true) and the player's message goes too; an accepted reply is appended and saved, the
  // accepted-reply count grows and the review prompt shows at counts 7, 100 and 500; a failed
  // request takes the player's message back out. Nothing is stored on a refusal or failure.
  engine::Task<void> SendGptMessage(std::string message, std::function<void(GptResponse)> callBack);
  // True when the lower-cased `content` contains any limited word (none: false).
  bool CheckLimitContent(const std::string& content) const;
  // The message's length in characters divided by 3, rounded down.
  static int EstimateToken(const std::string& message);
  // Removes entries before a message is added so the history stays within the budget (pro:
  // the 4 entries after the System entry once, when over MaxToken with more than 5 entries;
  // lite: the System entry and the last 3 when there are more than 4).
  void TrimHistory(const std::string& message, bool liteModel);
  void SaveChatHistory();
  void LogChatContent(const std::string& content, const std::string& role, int tokenUsage, bool formatted) const;
  int CurrentToken() const { return _currentToken; }
  void SetCurrentTokenForTests(int tokens) { _currentToken = tokens; }

  // The notice for the player after an unreadable stored history was set aside (once).
  std::optional<std::string> TakeRecoveryNotice();
  // The limit-content fetch of the opening has finished (tests).
  bool LimitContentFetched() const { return *_limitFetched; }

  // Reply handling of SendGptMessage, for one response to `message`.
  void HandleReply(GptResponse& response, const std::string& message);

 private:
  engine::Task<void> RequestContentLimit();
  std::string Key(const char* prefix) const { return prefix + CurrentRoleName; }

  int _currentToken = 0;
  bool _logContent = false;
  std::optional<std::string> _recoveryNotice;
  std::shared_ptr<bool> _limitFetched = std::make_shared<bool>(false);
  std::shared_ptr<char> _alive = std::make_shared<char>(0);  // binds background work to this handler
};

}  // namespace solvane
