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
// One exchange at a time: while a reply is awaited (AwaitingReply) Send and Regenerate refuse,
// so the history never holds a second player message or a waiting entry in its middle, and no
// saved history holds a waiting entry anywhere but last. The exchange belongs to the handler,
// not to a screen: leaving the screen does not cancel it, the handler stays alive until the
// reply is in, and a reply the server charged joins the stored history. Open() hands every
// screen of a character the same live handler, so a screen opened again while a reply is
// awaited shows that exchange instead of starting a second one. Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/aichat/gpt_message.h"
#include "client/services/limit_content.h"
#include "engine/task/completion.h"
#include "engine/task/scheduler.h"
#include "engine/task/task.h"

namespace solvane {

class GPTMessageHandler : public std::enable_shared_from_this<GPTMessageHandler> {
 public:
  static constexpr int MaxToken = 3670;

  // The character's live handler when there is one (a screen holds it or a reply is still
  // awaited), otherwise a new one (the constructor's arguments).
  static std::shared_ptr<GPTMessageHandler> Open(const std::string& prompt, const std::string& que,
                                                 const std::string& roleName, bool logContent);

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
  // A reply is awaited: from the player's message (or the request without one) until the
  // reply has been handled.
  bool AwaitingReply() const { return _exchangeState->awaiting; }
  // Starts SendGptMessage as the handler's own task and gives a task that yields its response
  // once the exchange is over. Awaiting that task is up to the caller; stopping it (its screen
  // went) leaves the exchange running. While a reply is awaited nothing happens and the task
  // is empty. A handler owned by a shared_ptr stays alive until the exchange ends.
  engine::Task<GptResponse> Send(std::string message);
  // Asks for a new version of the newest reply: the reply leaves the history while the
  // request is on its way, and the request lists every version it has so far
  // ("replaced_replies"), so the new one differs from all of them. The new reply keeps them:
  // its Versions are the earlier ones followed by itself, and it is the one chosen. A failed
  // or refused request puts the reply back as it was. An empty task (nothing happens) while a
  // reply is awaited or when the newest entry is not a reply; otherwise as Send.
  engine::Task<GptResponse> Regenerate();
  // Every version of the newest reply, oldest first (empty when the newest entry is no reply):
  // what a regenerate lists as replaced.
  std::vector<std::string> NewestReplyVersions() const;
  // Shows version `index` (0-based) of the newest reply: it becomes the reply's Content, the
  // one later requests send, and is saved at once; the message list's line follows and
  // GPTMessageRefresh is sent. False (nothing changes) while a reply is awaited, when the
  // newest reply has no such version, or when it is shown already.
  bool ShowVersion(int index);
  // The player's last message can be changed: the history ends with it and the reply to it,
  // and no reply is awaited.
  bool CanEditLastMessage() const;
  // ... and taken back: as CanEditLastMessage, and an entry other than the prompt is left.
  bool CanDeleteLastMessage() const;
  // Replaces the player's last message by `message` and asks for a reply to it (a request
  // like any other, charged as one): the old message and its reply (with its versions) leave
  // the history and come back if the request fails or is refused. An empty task (nothing
  // happens) unless CanEditLastMessage, or when `message` is empty or unchanged.
  engine::Task<GptResponse> EditLastMessage(std::string message);
  // Takes the player's last message and the reply to it out of the history and saves it; the
  // reply before them is the newest again, with its versions. Nothing is asked or charged.
  // False (nothing changes) unless CanDeleteLastMessage.
  bool DeleteLastMessage();
  // One exchange; the task yields the response as handled: trims the history, appends the
  // player's message (a non-empty `message`), then the waiting entry after a pause of
  // 0.7–1.0 s, sends GPTMessageRefresh, requests a reply, handles it (HandleReply), then sends
  // GPTMessageRefresh [true]. An empty message asks for a reply to the history as it is
  // (greeting, regenerated reply).
  // Reply handling: the waiting entry goes. A reply the server withheld (code 422, nothing
  // charged) adopts the unchanged balance it reports; a charged reply that holds a word of the
  // app's own limit-content list is thrown away WITHOUT adopting its balance (the app never
  // takes over a charge for a reply it does not show; the next reply's balance settles the
  // figure). Both are refusals (LimitContentDetected; Success false, HasLimitContent true) and
  // the player's message goes too. An accepted reply adopts its balance, logs ConsumeGem with
  // what the balance fell by (nothing for a free reply), is appended and saved, the
  // accepted-reply count grows, the review prompt shows at counts 7, 100 and 500, and last
  // ApplyReply runs; a failed request takes the player's message back out. Nothing is stored
  // on a refusal or failure.
  engine::Task<GptResponse> SendGptMessage(std::string message, std::shared_ptr<GPTMessageHandler> keepAlive = nullptr);
  // What an accepted reply changes outside the conversation, once, as it arrives (whichever
  // screen shows the conversation, or none): first its mood goes to the character's intimacy
  // (IntimacyManager::IntimacyChange; a level reached pays its gift), then RecordLatestReply.
  void ApplyReply(const GptMessage& reply);
  // The newest displayed entry, when it is a character's reply, becomes the character's latest
  // reply for the message list (AIRecentChatManager::SaveLastChat under the character's Id,
  // its words only) and RefreshAiMsg is sent. Run for each accepted reply and when a screen
  // opens the conversation; drawing a message never does it.
  void RecordLatestReply() const;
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
  // Runs SendGptMessage and hands its response to `outcome`.
  engine::Task<void> Exchange(std::string message, engine::Promise<GptResponse> outcome,
                              std::shared_ptr<GPTMessageHandler> keepAlive);
  // Stores `words` as the character's latest reply and sends RefreshAiMsg.
  void RecordLatest(const std::string& words) const;
  engine::Task<void> RequestContentLimit();
  std::string Key(const char* prefix) const { return prefix + CurrentRoleName; }

  int _currentToken = 0;
  bool _logContent = false;
  struct ExchangeState {
    bool awaiting = false;
    uint64_t serial = 0;  // exchanges started so far
  };
  struct AwaitingFlag;
  std::shared_ptr<ExchangeState> _exchangeState = std::make_shared<ExchangeState>();
  bool _regenerating = false;                 // the exchange awaited asks for a new version of the newest reply
  std::vector<std::string> _earlierVersions;  // ... whose versions the new one joins (and the request lists)
  std::vector<GptMessage> _putBack;           // entries the exchange awaited took out; back if it brings no reply
  engine::TaskHandle _exchange;
  std::optional<std::string> _recoveryNotice;
  std::shared_ptr<bool> _limitFetched = std::make_shared<bool>(false);
  std::shared_ptr<char> _alive = std::make_shared<char>(0);  // binds background work to this handler
};

}  // namespace solvane
