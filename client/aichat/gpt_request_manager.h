#pragma once
// Sends one AI conversation to the backend's chat endpoint and turns the answer into a
// GptResponse.
//
// Wire form: POST the AIChat endpoint with the headers "Content-Type: application/json",
// "X-Chat-DeviceId: <device id>", "X-Chat-Formatter: <formatterVersion>" (in this order, no
// "X-Chat-AppId") and the body {"model": "gpt-3.5-turbo", "messages": [{"role", "content"}…],
// "is_lite_model", "max_tokens": 396} (in this key order), followed by "replaced_replies" (the
// reply texts a regenerate replaces, so the new reply differs from them) only when there are
// any; waiting entries are not sent, player entries are wrapped by ProcessRequestMessage.
// Time-out: 60 s of real time.
//
// Outcomes (the task's result; a task stopped while it waits cancels the transfer and
// delivers nothing):
//   - no HTTP answer (refused, time-out, name lookup): Success false, TransportFailure, Error =
//     TransportFailureText (a plain sentence); the engine's text goes to the log and to
//     analytics AIChatFailed {"error"};
//   - an HTTP error status: Success false, Error = the engine's text (the status line and the
//     envelope's message), AIChatFailed {"error"};
//   - an envelope with code 422 (the server withheld the reply for a limited word and charged
//     nothing): Success false, HasLimitContent, WithheldByServer, the balance of "data"."gem";
//   - a reply with an empty "choices" array: Success true with the one message "...", and
//     AIChatFailed {"error": "No message returned"};
//   - a reply whose body is not a JSON object, lacks "choices", or whose first choice has no
//     text: Success false with an Error the player can read, AIChatFailed {"error"} — nothing
//     is kept from it (the conversation puts the player's message back out of the history);
//   - otherwise Success true with the first choice's content, prefix-stripped, the token
//     count, the balance ("user"."gem") and "is_formatted". What a reply cost is logged by
//     the conversation, which knows the balance before it (ConsumeGem).
// Main thread.
#include <string>
#include <vector>

#include "client/aichat/gpt_message.h"
#include "client/core/singleton.h"
#include "engine/net/http_types.h"
#include "engine/task/task.h"

namespace solvane {

class GptRequestManager : public SingletonClass<GptRequestManager> {
 public:
  static constexpr const char* kModel = "gpt-3.5-turbo";
  static constexpr int kMaxTokens = 396;
  static constexpr double kTimeoutSeconds = 60;

  // One request; the task yields its outcome (above). `messageList` is copied into the task.
  engine::Task<GptResponse> RequestGpt(std::vector<GptMessage> messageList, std::string roleName, bool liteModel,
                                       int formatterVersion, std::vector<std::string> replacedReplies = {});
  // The sentence a player reads when the chat service could not be reached at all.
  static std::string TransportFailureText(const std::string& roleName);

  // "user" for User, "assistant" for Assistant, "system" for anything else.
  static std::string GptRoleToString(GptRole role);
  // {"<display name>": "Human: <message>"} by plain concatenation: quotes and backslashes in
  // the name or the message are not escaped (the backend reads the text as it is).
  static std::string ProcessRequestMessage(const std::string& content, const std::string& roleName);
  // Removes a leading "<roleName>:" and then one leading space.
  static std::string ProcessResponseMessage(const std::string& content, const std::string& roleName);

  // The request as it goes on the wire (tests and benchmarks use these directly).
  static std::string BuildRequestBody(const std::vector<GptMessage>& messageList, bool liteModel,
                                      const std::vector<std::string>& replacedReplies = {});
  static engine::HttpRequest BuildRequest(const std::vector<GptMessage>& messageList, bool liteModel,
                                          int formatterVersion, const std::vector<std::string>& replacedReplies = {});
  // The outcome of a finished exchange (logs the analytics events above).
  static GptResponse ReadReply(const engine::HttpResponse& reply, const std::string& roleName);

  // Requests started so far (the one in flight is the latest).
  uint64_t RequestSerial() const { return _serial; }

 private:
  friend class SingletonClass<GptRequestManager>;
  GptRequestManager() = default;
  uint64_t _serial = 0;
};

}  // namespace solvane
