/*
 * Runs one character's AI conversation: it restores the history from the preferences, sends
 * messages, takes in replies and saves the result. An exchange trims the history, adds the
 * player's message and a waiting placeholder, awaits the request manager and passes the answer to
 * HandleReply, which either stores the reply or puts the history back as it was. Regenerating and
 * editing first move the entries they replace into _putBack, then go through the same Send. One
 * exchange runs at a time; the methods that change the last entries check AwaitingReply first.
 */
#include "client/aichat/gpt_message_handler.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "client/aichat/ai_message_format.h"
#include "client/aichat/ai_recent_chat_manager.h"
#include "client/aichat/formatted_gpt_response.h"
#include "client/aichat/gpt_request_manager.h"
#include "client/aichat/intimacy_manager.h"
#include "client/aichat/native_review.h"
#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/msg_event_center.h"
#include "client/data/pref_keys.h"
#include "client/data/user_data_manager.h"
#include "client/services/http_manager.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"
#include "engine/task/tasks.h"

namespace solvane {
namespace {

constexpr const char* kUnreadableHistoryPrefix = PrefKeys::AIChatHistoryUnreadablePrefix;

// The search goes on after the inserted text, so a replacement that itself contains the searched
// text is not replaced again. An empty search text would match at every position and never end,
// hence the early return.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which the bytes of non-ASCII UTF-8 text are where
  // char is signed; hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// These are exact counts and not thresholds: if the review is not ready at 7, the next chance is
// at 100.
bool IsReviewCount(int count) { return count == 7 || count == 100 || count == 500; }

// The outcome of an exchange, for whoever awaits it.
engine::Task<GptResponse> AwaitOutcome(engine::Completion<GptResponse> outcome) { co_return co_await outcome; }

// Live handlers by character (see Open).
std::map<std::string, std::weak_ptr<GPTMessageHandler>>& LiveHandlers() {
  // The pointers are weak, so the map itself keeps no conversation alive; its owners and a running
  // exchange do.
  static std::map<std::string, std::weak_ptr<GPTMessageHandler>> live;
  return live;
}

}  // namespace

// Clears the awaiting flag however the exchange ends (finished or its task destroyed, even
// after the handler), unless a later exchange has started meanwhile.
struct GPTMessageHandler::AwaitingFlag {
  // Shared with the handler, so the destructor can still write to it after the handler is gone. It
  // must stay declared before serial, whose initializer reads through it.
  std::shared_ptr<ExchangeState> state;
  uint64_t serial;
  explicit AwaitingFlag(std::shared_ptr<ExchangeState> s) : state(std::move(s)), serial(++state->serial) {
    state->awaiting = true;
  }
  ~AwaitingFlag() {
    // If exchange 1 is destroyed after exchange 2 has started, the shared serial is 2 and its own
    // is 1, so the flag of exchange 2 stays set.
    if (state->serial == serial) state->awaiting = false;
  }
  AwaitingFlag(const AwaitingFlag&) = delete;
  AwaitingFlag& operator=(const AwaitingFlag&) = delete;
};

// Returns the live handler of a character when there is one, so two openers share one history and
// do not overwrite each other's saves. In that case the prompt and logContent passed here are not
// used.
std::shared_ptr<GPTMessageHandler> GPTMessageHandler::Open(const std::string& prompt, const std::string& que,
                                                           const std::string& roleName, bool logContent) {
  auto& live = LiveHandlers();
  for (auto it = live.begin(); it != live.end();) it = it->second.expired() ? live.erase(it) : std::next(it);
  if (auto it = live.find(roleName); it != live.end()) {
    if (auto handler = it->second.lock()) {
      // The constructor does this for a new handler; a reused one needs it done here.
      NativeReview::Instance().LoadReview();
      return handler;
    }
  }
  auto handler = std::make_shared<GPTMessageHandler>(prompt, que, roleName, logContent);
  live[roleName] = handler;
  return handler;
}

GPTMessageHandler::GPTMessageHandler(const std::string& prompt, const std::string& /*que*/, const std::string& roleName,
                                     bool logContent)
    : CurrentRoleName(roleName), _logContent(logContent) {
  const std::string& userName = UserDataManager::LocalData().BasicData.UserName;
  // The placeholder includes its double quotes, so they disappear together with it.
  Prompt = ReplaceAll(prompt, "\"UserName\"", userName);
  auto& prefs = engine::Prefs::Instance();
  std::string stored = prefs.GetString(Key(PrefKeys::AIChatHistoryPrefix), "");
  _currentToken = prefs.GetInt(Key(PrefKeys::AIChatTokenUsagePrefix), 0);
  if (stored.empty()) {
    GptMessageHistory = NewHistory();
  } else {
    std::string error;
    if (auto history = GptHistoryFromJson(stored, &error); history && !history->empty()) {
      GptMessageHistory = std::move(*history);
    } else {
      // An array without entries parses well but has no prompt to send, so it is handled like an
      // unreadable history.
      if (history) error = "the stored history is empty";
      // Kept aside for support; the main key keeps its text until the next save replaces it.
      prefs.SetString(Key(kUnreadableHistoryPrefix), stored);
      prefs.Save();
      DebugUtil::LogError("AI chat history of " + roleName + " (" + Key(PrefKeys::AIChatHistoryPrefix) +
                          ") is unreadable, kept under " + Key(kUnreadableHistoryPrefix) + ": " + error);
      GptMessageHistory = NewHistory();
      // The stored token count belonged to the conversation that could not be read and would make
      // TrimHistory cut the new one too early.
      _currentToken = 0;
      _recoveryNotice = "Your earlier conversation with " + roleName + " could not be read. A new one has started.";
    }
  }
  // The task uses the handler's members, so it is bound to the handler's lifetime through _alive.
  engine::SpawnBound(std::weak_ptr<char>(_alive), RequestContentLimit(), "RequestContentLimit");
  NativeReview::Instance().LoadReview();
}

GPTMessageHandler::~GPTMessageHandler() = default;

// Waiting entries stay in the result, because the views show them as typing.
std::vector<GptMessage> GPTMessageHandler::ShowedMessageHistory() const {
  std::vector<GptMessage> out;
  out.reserve(GptMessageHistory.size());
  for (const GptMessage& m : GptMessageHistory) {
    if (m.Role != GptRole::System && !m.isQue) out.push_back(m);
  }
  return out;
}

int GPTMessageHandler::GetChatCount() const { return engine::Prefs::Instance().GetInt(Key(PrefKeys::AIChatCountPrefix), 0); }

std::vector<GptMessage> GPTMessageHandler::NewHistory() const {
  // The placeholder stands for the character's greeting. Send with an empty message then requests
  // it without adding a player's entry.
  return {GptMessage(GptRole::System, Prompt), GptMessage::Waiting()};
}

void GPTMessageHandler::ClearMessageHistory() {
  GptMessageHistory = NewHistory();
  _currentToken = 0;
  // Without these two lines, an exchange still under way could bring entries of the old
  // conversation back into the new one.
  _putBack.clear();
  _earlierVersions.clear();
  SaveChatHistory();
}

void GPTMessageHandler::SaveChatHistory() {
  auto& prefs = engine::Prefs::Instance();
  // A waiting entry is stored only as the last one (a new conversation waiting for its greeting).
  std::vector<GptMessage> stored;
  stored.reserve(GptMessageHistory.size());
  for (size_t i = 0; i < GptMessageHistory.size(); ++i) {
    // A placeholder in the middle has no reply coming any more and would show as typing for good
    // after a restart.
    if (GptMessageHistory[i].isWaiting && i + 1 != GptMessageHistory.size()) continue;
    stored.push_back(GptMessageHistory[i]);
  }
  prefs.SetString(Key(PrefKeys::AIChatHistoryPrefix), GptHistoryToJson(stored));
  prefs.SetInt(Key(PrefKeys::AIChatTokenUsagePrefix), _currentToken);
  // The count goes up with each save, so clearing, deleting and switching versions raise it as
  // well as replies.
  prefs.SetInt(Key(PrefKeys::AIChatCountPrefix), prefs.GetInt(Key(PrefKeys::AIChatCountPrefix), 0) + 1);
  prefs.Save();
}

// Finds a word anywhere in the text, also inside a longer one: "art" matches "Party". Only the
// text is lowered here, so a listed word must be in lower case to match. Without a list nothing is
// refused.
bool GPTMessageHandler::CheckLimitContent(const std::string& content) const {
  if (!LimitContent.Contents) return false;
  std::string lower = Lower(content);
  for (const std::string& word : *LimitContent.Contents) {
    // An empty word would be found in every text and refuse every reply.
    if (!word.empty() && lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// Takes three characters as one token and rounds down: 10 characters count as 3 tokens. Code
// points are counted, not bytes.
int GPTMessageHandler::EstimateToken(const std::string& message) {
  return static_cast<int>(CharCount(message) / 3);
}

// Shortens the history before the new message is added, always keeping the first entry, which is
// the prompt in a new conversation. Dropped entries are gone from the screen and from the next
// save too, not just from the request.
void GPTMessageHandler::TrimHistory(const std::string& message, bool liteModel) {
  auto& h = GptMessageHistory;
  if (!liteModel) {
    // Drops the four entries after the first, once per call: 9 entries become 5. More than 5 are
    // required so that the newest entry survives.
    if (EstimateToken(message) + _currentToken > MaxToken && h.size() > 5) h.erase(h.begin() + 1, h.begin() + 5);
  } else if (h.size() > 4) {
    std::vector<GptMessage> kept;
    kept.reserve(4);
    kept.push_back(h.front());
    // Keeps the first entry and the last three, so 9 entries become 4. The size check above keeps
    // the two ranges from overlapping.
    kept.insert(kept.end(), h.end() - 3, h.end());
    h = std::move(kept);
  }
}

void GPTMessageHandler::LogChatContent(const std::string& content, const std::string& role, int tokenUsage,
                                       bool formatted) const {
  if (!_logContent) return;
  // 2000 tokens give 2000 / 1000 × 0.0015 = 0.003.
  double price = static_cast<double>(tokenUsage) / 1000.0 * 0.0015;
  LogEventManager::Instance().LogNormalEvent(LogEventType::AIChatContent,
                                             {{"Content", content},
                                              {"role", role},
                                              {"tokenUsage", tokenUsage},
                                              {"price", price},
                                              {"model", UserInfoManager::Instance().IsLiteModel() ? "lite" : "pro"},
                                              {"formatted", formatted}});
}

// Ends an exchange. A failed or refused one restores the history and saves nothing; an accepted
// one takes over the balance and token count, adds the reply, saves, and only then updates
// intimacy and the preview. A refusal by the app's own list is also written into the response, so
// whoever awaits it sees a failure.
void GPTMessageHandler::HandleReply(GptResponse& response, const std::string& message) {
  auto& h = GptMessageHistory;
  auto& user = UserInfoManager::Instance();
  // These three are taken and reset before any return, so that no outcome leaves them behind for
  // the next exchange.
  const bool regenerating = std::exchange(_regenerating, false);
  std::vector<GptMessage> putBack = std::exchange(_putBack, {});
  std::vector<std::string> earlier = std::exchange(_earlierVersions, {});
  auto refuse = [&] {
    // The message is empty for a regenerate or a greeting, and then the last player's entry is an
    // older one that must stay.
    if (!message.empty() && !h.empty() && h.back().Role == GptRole::User && !h.back().isWaiting) h.pop_back();
    // An exchange that brought nothing leaves what it was to replace in place (the reply a
    // regenerate was for, the message an edit changed and its reply).
    for (GptMessage& m : putBack) h.push_back(std::move(m));
  };
  auto logRefusal = [&](const std::string& reply, const char* by) {
    LogEventManager::Instance().LogNormalEvent(
        LogEventType::LimitContentDetected,
        {{"role", CurrentRoleName}, {"user", message}, {"assistant", reply}, {"by", by}});
  };
  // The placeholder goes first, because refuse expects the player's message to be the last entry.
  if (!h.empty() && h.back().isWaiting) h.pop_back();
  if (!response.Success) {
    if (response.WithheldByServer) {
      // Nothing was charged: the balance it reports is the one the player has.
      if (response.gemsReported) user.AdoptServerGem(response.gems);
      logRefusal("", "server");
    }
    refuse();
    return;
  }
  const std::string reply = response.Messages.empty() ? std::string() : response.Messages.front().Content;
  if (CheckLimitContent(reply)) {
    // The server charged this reply (it did not screen it, or its list differs); the app does
    // not show it and so does not take the charge over either.
    logRefusal(reply, "app");
    if (response.gemsReported)
      DebugUtil::LogError("AI reply of " + CurrentRoleName + " refused by the limit-content list; its balance " +
                          std::to_string(response.gems) + " is not adopted");
    response.HasLimitContent = true;
    response.Success = false;
    refuse();
    return;
  }
  const int before = user.Gem();
  if (response.gemsReported) user.AdoptServerGem(response.gems);
  // The charge is the drop in the local balance: from 120 to 115 logs 5. If the balance rises,
  // stays the same or is not reported, nothing is logged.
  if (const int charged = before - user.Gem(); charged > 0)
    LogEventManager::Instance().LogNormalEvent(LogEventType::ConsumeGem, {{"type", "chat"}, {"value", charged}});
  _currentToken = response.TokenUsage;
  if (regenerating && !response.Messages.empty() && !earlier.empty()) {
    // The new version joins the earlier ones and is the one shown.
    GptMessage& reply = response.Messages.front();
    // With earlier versions "a" and "b" and the new reply "c", the list becomes "a", "b", "c" and
    // Chosen is 2, which names the text in Content as the stored form requires.
    reply.Versions = std::move(earlier);
    reply.Versions.push_back(reply.Content);
    reply.Chosen = static_cast<int>(reply.Versions.size()) - 1;
  }
  // The history gets a copy, so the versions have to be filled in before this.
  if (!response.Messages.empty()) h.push_back(response.Messages.front());
  SaveChatHistory();
  LogChatContent(reply, CurrentRoleName, response.TokenUsage, response.formatted);
  user.AddChattingCount();
  LogEventManager::Instance().AddUserProperty(UserProperty::AIChatCount, 1);
  auto& review = NativeReview::Instance();
  if (review.IsReviewReady && IsReviewCount(user.ChattingCount)) {
    LogEventManager::Instance().LogNormalEvent(LogEventType::RequestReview, {{"chatCount", user.ChattingCount}});
    review.ShowReview();
  }
  if (!response.Messages.empty()) ApplyReply(response.Messages.front());
}

// While the reply is still the newest entry, its parsed text goes straight to the preview;
// otherwise the preview is worked out again from the history.
void GPTMessageHandler::ApplyReply(const GptMessage& reply) {
  const FormattedGptResponse parsed(reply.Content);
  IntimacyManager::Instance().IntimacyChange(CurrentRoleName, parsed.MoodEnum);
  const std::vector<GptMessage>& h = GptMessageHistory;
  if (!h.empty() && h.back().UniqueID() == reply.UniqueID()) RecordLatest(parsed.Text);
  else RecordLatestReply();
}

void GPTMessageHandler::RecordLatestReply() const {
  // The newest displayed entry (System entries and hidden ones are not displayed).
  for (auto it = GptMessageHistory.rbegin(); it != GptMessageHistory.rend(); ++it) {
    if (it->Role == GptRole::System || it->isQue) continue;
    if (it->Role == GptRole::Assistant && !it->isWaiting) RecordLatest(FormattedGptResponse(it->Content).Text);
    // Stops at the first displayed entry: if that is a player's message or a placeholder, the
    // stored preview stays as it is.
    return;
  }
}

void GPTMessageHandler::RecordLatest(const std::string& words) const {
  RoleModelPtr role = RoleManager::Instance().GetRoleModel(CurrentRoleName);
  // Previews are keyed by numeric Id, so a name without a role model has nowhere to be stored and
  // no refresh is sent.
  if (!role) return;
  AIRecentChatManager::Instance().SaveLastChat(std::to_string(role->Id), words);
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshAiMsg);
}

// Runs the exchange as a task of its own; the returned task only waits for the outcome. While a
// reply is awaited it returns an empty task and the message is dropped, so callers that first
// change the history must check AwaitingReply themselves.
engine::Task<GptResponse> GPTMessageHandler::Send(std::string message) {
  if (AwaitingReply()) return {};
  engine::Promise<GptResponse> outcome;
  _exchange =
      engine::SpawnBound(std::weak_ptr<char>(_alive), Exchange(std::move(message), outcome, weak_from_this().lock()),
                         "AI chat reply of " + CurrentRoleName);
  return AwaitOutcome(outcome.GetCompletion());
}

engine::Task<void> GPTMessageHandler::Exchange(std::string message, engine::Promise<GptResponse> outcome,
                                               std::shared_ptr<GPTMessageHandler> keepAlive) {
  GptResponse response = co_await SendGptMessage(std::move(message), std::move(keepAlive));
  // Resolved last, so whoever awaits the outcome finds the history already updated. No member is
  // used here, because the reference that kept the handler alive went into the call above.
  outcome.Resolve(std::move(response));
}

// Swaps the last reply for a placeholder and requests another. The versions are copied before the
// reply is moved to _putBack, since a moved-from entry has lost its text.
engine::Task<GptResponse> GPTMessageHandler::Regenerate() {
  auto& h = GptMessageHistory;
  if (AwaitingReply() || h.empty() || h.back().Role != GptRole::Assistant || h.back().isWaiting) return {};
  _earlierVersions = h.back().AllVersions();
  _putBack = {std::move(h.back())};
  h.pop_back();
  h.push_back(GptMessage::Waiting());
  _regenerating = true;
  return Send("");
}

std::vector<std::string> GPTMessageHandler::NewestReplyVersions() const {
  const auto& h = GptMessageHistory;
  if (h.empty() || h.back().Role != GptRole::Assistant || h.back().isWaiting) return {};
  return h.back().AllVersions();
}

bool GPTMessageHandler::ShowVersion(int index) {
  auto& h = GptMessageHistory;
  if (AwaitingReply() || h.empty() || h.back().Role != GptRole::Assistant || h.back().isWaiting) return false;
  GptMessage& reply = h.back();
  if (index < 0 || index >= static_cast<int>(reply.Versions.size()) || index == reply.Chosen) return false;
  reply.Chosen = index;
  // Content has to follow Chosen: requests send Content, and a stored history in which the two
  // differ is refused on reading.
  reply.Content = reply.Versions[static_cast<size_t>(index)];
  SaveChatHistory();
  RecordLatestReply();
  MsgEventCenter::Instance().Send(EMessageSubject::GPTMessageRefresh, MsgParams{});
  return true;
}

// The history must end with a player's message and a finished reply, with at least one entry
// before them, such as the prompt.
bool GPTMessageHandler::CanEditLastMessage() const {
  const auto& h = GptMessageHistory;
  const size_t n = h.size();
  return !AwaitingReply() && n >= 3 && h[n - 2].Role == GptRole::User && !h[n - 2].isWaiting && !h[n - 2].isQue &&
         h[n - 1].Role == GptRole::Assistant && !h[n - 1].isWaiting;
}

// Needs one entry more than editing, because nothing replaces the deleted pair: prompt, greeting,
// message and reply leave prompt and greeting, while three entries would leave the prompt alone.
bool GPTMessageHandler::CanDeleteLastMessage() const { return CanEditLastMessage() && GptMessageHistory.size() >= 4; }

engine::Task<GptResponse> GPTMessageHandler::EditLastMessage(std::string message) {
  auto& h = GptMessageHistory;
  if (!CanEditLastMessage() || message.empty() || message == h[h.size() - 2].Content) return {};
  // Kept in this order, message then reply, because HandleReply appends them back one by one. No
  // save happens here, so the stored history still has the old pair until a reply is accepted.
  _putBack = {std::move(h[h.size() - 2]), std::move(h.back())};
  h.resize(h.size() - 2);
  return Send(std::move(message));
}

bool GPTMessageHandler::DeleteLastMessage() {
  if (!CanDeleteLastMessage()) return false;
  GptMessageHistory.resize(GptMessageHistory.size() - 2);
  SaveChatHistory();
  // Runs after the pair is removed, so that the preview falls back to the reply that is now the
  // newest.
  RecordLatestReply();
  MsgEventCenter::Instance().Send(EMessageSubject::GPTMessageRefresh, true);
  return true;
}

engine::Task<GptResponse> GPTMessageHandler::SendGptMessage(std::string message,
                                                            std::shared_ptr<GPTMessageHandler> keepAlive) {
  (void)keepAlive;  // held by the task's frame until the exchange ends
  // Created before the first suspension, so the flag covers the delay as well as the request and
  // is cleared even if the task is destroyed midway.
  AwaitingFlag awaiting(_exchangeState);
  auto& user = UserInfoManager::Instance();
  auto& bus = MsgEventCenter::Instance();
  TrimHistory(message, user.IsLiteModel());
  if (!message.empty()) {
    GptMessageHistory.emplace_back(GptRole::User, message);
    bus.Send(EMessageSubject::GPTMessageRefresh, MsgParams{});
    // The refresh above shows the player's message alone for a moment before the typing
    // placeholder follows.
    co_await engine::Delay(0.7 + engine::Random::Value() * 0.3);
    GptMessageHistory.push_back(GptMessage::Waiting());
  }
  bus.Send(EMessageSubject::GPTMessageRefresh, MsgParams{});
  LogChatContent(message, "user", 0, false);
  LogEventManager::Instance().AddAiRoleChatCount(CurrentRoleName);
  std::vector<std::string> replaced;
  // Copied and not moved: HandleReply still needs the earlier versions to build the list of the
  // new reply.
  if (_regenerating) replaced = _earlierVersions;
  GptResponse response = co_await GptRequestManager::Instance().RequestGpt(
      GptMessageHistory, CurrentRoleName, user.IsLiteModel(), PromptVersion, std::move(replaced));
  HandleReply(response, message);
  // Cleared before the refresh, ahead of the guard's destructor, so that listeners asking whether
  // the last message can be edited see the exchange as over.
  _exchangeState->awaiting = false;
  MsgEventCenter::Instance().Send(EMessageSubject::GPTMessageRefresh, true);
  co_return response;
}

// Puts the stored list to use first, so replies are checked while the fetch is still running, then
// replaces it with the fetched one. A failed fetch changes neither the list in use nor the stored
// copy.
engine::Task<void> GPTMessageHandler::RequestContentLimit() {
  auto& prefs = engine::Prefs::Instance();
  std::string cached = prefs.GetString(PrefKeys::AILimitContent, "");
  if (!cached.empty()) {
    std::string error;
    if (auto stored = LimitContentFromJson(cached, &error)) LimitContent = std::move(*stored);
    else DebugUtil::LogError("AILimitContentKey is unreadable: " + error);
  }
  std::shared_ptr<bool> fetched = _limitFetched;
  ::solvane::LimitContent latest;
  try {
    latest = co_await HttpManager::Instance().RequestContentLimit();
  } catch (const std::exception& e) {
    DebugUtil::LogError(std::string("limit-content file unreadable, keeping the list in use: ") + e.what());
    *fetched = true;
    co_return;
  }
  if (!latest.Contents) {
    // The file could not be fetched: the list in use (the stored copy) stays, and so does
    // the stored copy, so one network failure does not switch the check off.
    *fetched = true;
    co_return;
  }
  LimitContent = latest;
  prefs.SetString(PrefKeys::AILimitContent, LimitContentToJson(latest));
  prefs.Save();
  *fetched = true;
}

std::optional<std::string> GPTMessageHandler::TakeRecoveryNotice() {
  std::optional<std::string> out = std::move(_recoveryNotice);
  // A moved-from optional still holds a value, so without the reset a second call would return a
  // notice again.
  _recoveryNotice.reset();
  return out;
}

}  // namespace solvane
