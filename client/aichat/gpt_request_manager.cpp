// The AI chat request and reply (nlohmann/json kept to this file).
#include "client/aichat/gpt_request_manager.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "client/core/debug_util.h"
#include "client/data/user_data_manager.h"
#include "client/services/http_manager.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "client/services/web_request.h"
#include "engine/sdk/analytics.h"
#include "protocol/backend_api.h"

namespace solvane {
namespace {

using json = nlohmann::ordered_json;

// The stored id wins; the analytics id stands in only while the stored one is empty, so the header
// value can change once an id has been stored.
std::string DeviceId() {
  const std::string& id = UserInfoManager::Instance().DeviceID;
  return id.empty() ? engine::Analytics::DeviceId() : id;
}

void LogFailed(const std::string& error) {
  LogEventManager::Instance().LogNormalEvent(LogEventType::AIChatFailed, {{"error", error}});
}

// Shared exit of ReadReply for a body that arrived but cannot be used. It builds a fresh response,
// so a token count or balance the caller had already read is dropped with the caller's own
// response.
GptResponse Unreadable(const std::string& why) {
  GptResponse r;
  r.Success = false;
  r.Error = "The reply could not be read: " + why;
  LogFailed(r.Error);
  DebugUtil::LogError("AI chat reply unreadable: " + why);
  return r;
}

// An integer member of an object, or `fallback` when it is missing or of another type.
int IntAt(const json& o, const char* key, int fallback = 0) {
  // Floats and strings do not count as integers here: "total_tokens": 57 gives 57, while 57.0 or
  // "57" gives the fallback.
  auto it = o.find(key);
  return it != o.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// The envelope of a reply the server withheld for a limited word (code 422; nothing was
// charged and "data"."gem" is the balance), or nullopt for any other body.
std::optional<GptResponse> ReadWithheld(const json& body, long status) {
  // Also covers a body that failed to parse: a discarded value is not an object, so ReadReply may
  // pass its parse result in unchecked.
  if (!body.is_object()) return std::nullopt;
  auto code = body.find(protocol::kCode);
  if (code == body.end() || !code->is_number_integer() || code->get<int>() != protocol::kCodeReplyRefused) return std::nullopt;
  GptResponse r;
  r.Success = false;
  r.HttpStatus = status;
  r.HasLimitContent = true;
  r.WithheldByServer = true;
  if (auto msg = body.find(protocol::kMessage); msg != body.end() && msg->is_string()) r.Error = msg->get<std::string>();
  if (auto data = body.find(protocol::kData); data != body.end() && data->is_object()) {
    if (auto gem = data->find(protocol::kGem); gem != data->end() && gem->is_number_integer()) {
      r.gems = gem->get<int>();
      // Tells a reported balance of 0 apart from no balance at all; gems alone cannot show the
      // difference.
      r.gemsReported = true;
    }
  }
  return r;
}

}  // namespace

std::string GptRequestManager::GptRoleToString(GptRole role) {
  switch (role) {
    case GptRole::User:
      return "user";
    case GptRole::Assistant:
      return "assistant";
    default:
      return "system";
  }
}

// With the name Ann, "Hi" becomes {"Ann": "Human: Hi"}. The name is read at the time of sending,
// so after a rename the older player messages go out under the new name too.
std::string GptRequestManager::ProcessRequestMessage(const std::string& content, const std::string& /*roleName*/) {
  const std::string& name = UserDataManager::LocalData().BasicData.UserName;
  return "{\"" + name + "\": \"Human: " + content + "\"}";
}

std::string GptRequestManager::ProcessResponseMessage(const std::string& content, const std::string& roleName) {
  std::string out = content;
  std::string prefix = roleName + ":";
  // For the role Mia, "Mia: Hello" becomes " Hello" here and "Hello" after the next step. The
  // space is removed even when there was no prefix, and only one: "Mia:  Hello" keeps the second.
  // Text shorter than the prefix simply does not match.
  if (out.compare(0, prefix.size(), prefix) == 0) out.erase(0, prefix.size());
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

std::string GptRequestManager::TransportFailureText(const std::string& roleName) {
  return (roleName.empty() ? std::string("The character") : roleName) +
         " can't be reached right now. Check your connection and try again.";
}

std::string GptRequestManager::BuildRequestBody(const std::vector<GptMessage>& messageList, bool liteModel,
                                                const std::vector<std::string>& replacedReplies) {
  // The ordered json type writes keys in the order they are first assigned, so moving these
  // assignments changes the body on the wire.
  json body;
  body["model"] = kModel;
  json messages = json::array();
  for (const GptMessage& m : messageList) {
    if (m.isWaiting) continue;
    json entry;
    entry["role"] = GptRoleToString(m.Role);
    // The wrapped player text is itself a string value, so dump escapes its quotes once more as
    // part of the outer JSON.
    entry["content"] = m.Role == GptRole::User ? ProcessRequestMessage(m.Content, "") : m.Content;
    messages.push_back(std::move(entry));
  }
  body["messages"] = std::move(messages);
  body["is_lite_model"] = liteModel;
  body["max_tokens"] = kMaxTokens;
  if (!replacedReplies.empty()) body[std::string(protocol::kReplacedReplies)] = replacedReplies;
  // Compact output with non-ASCII text left as it is. The replace handler turns invalid UTF-8 into
  // the replacement character; with the default handler dump would throw on a single bad byte in a
  // name, message or reply.
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

engine::HttpRequest GptRequestManager::BuildRequest(const std::vector<GptMessage>& messageList, bool liteModel,
                                                    int formatterVersion, const std::vector<std::string>& replacedReplies) {
  engine::HttpRequest request;
  request.method = "POST";
  request.url = HttpManager::Instance().GetUrl(RequestUrl::AIChat);
  // This assignment replaces the whole header list, so the install secret has to be added after
  // it.
  request.headers = {{"Content-Type", "application/json"},
                     {std::string(protocol::kDeviceIdHeader), DeviceId()},
                     {"X-Chat-Formatter", std::to_string(formatterVersion)}};
  HttpManager::AddInstallSecret(request.headers);
  request.body = BuildRequestBody(messageList, liteModel, replacedReplies);
  request.timeoutSeconds = kTimeoutSeconds;
  return request;
}

GptResponse GptRequestManager::ReadReply(const engine::HttpResponse& reply, const std::string& roleName) {
  // A refusal status without a matching envelope falls through to the ordinary error branch below.
  if (!reply.success && reply.status == protocol::kCodeReplyRefused) {
    // The withheld reply's envelope, sent with its code as the HTTP status too.
    json body = json::parse(reply.body, nullptr, false);
    if (auto withheld = ReadWithheld(body, reply.status)) return *withheld;
  }
  if (!reply.success) {
    GptResponse r;
    r.Success = false;
    r.HttpStatus = reply.status;
    // Kept apart from r.Error because the analytics event gets this text in both branches, while
    // the player may read a different sentence.
    const std::string technical = reply.error.empty() ? "the AI service could not be reached" : reply.error;
    if (reply.status == 0) {
      // No HTTP answer at all: the transfer library's text means nothing to a player. It is
      // kept in the log and the analytics event; the player reads a plain sentence.
      r.TransportFailure = true;
      r.Error = TransportFailureText(roleName);
      DebugUtil::LogError("AI chat request failed: " + technical);
    } else {
      r.Error = technical;  // the status line and the envelope's message
    }
    LogFailed(technical);
    return r;
  }
  // Parsing with exceptions turned off: malformed text gives a discarded value, which the next
  // line catches.
  json body = json::parse(reply.body, nullptr, false);
  if (body.is_discarded()) return Unreadable("the body is not JSON");
  if (!body.is_object()) return Unreadable("the body is not a JSON object");
  // Has to come before the "choices" check: a withheld envelope can also arrive with a successful
  // HTTP status, and without "choices" it would be reported as unreadable and its balance lost.
  if (auto withheld = ReadWithheld(body, reply.status)) return *withheld;
  auto choices = body.find("choices");
  if (choices == body.end() || !choices->is_array()) return Unreadable("it has no \"choices\"");

  GptResponse r;
  r.Success = true;
  r.HttpStatus = reply.status;
  if (auto usage = body.find("usage"); usage != body.end() && usage->is_object()) r.TokenUsage = IntAt(*usage, "total_tokens");
  if (auto user = body.find("user"); user != body.end() && user->is_object()) {
    // An accepted reply carries the balance under "user"; the withheld envelope carries it under
    // "data".
    if (auto gem = user->find(protocol::kGem); gem != user->end() && gem->is_number_integer()) {
      r.gems = gem->get<int>();
      r.gemsReported = true;
    }
  }
  if (auto f = body.find("is_formatted"); f != body.end() && f->is_boolean()) r.formatted = f->get<bool>();

  // Reached after the usage and balance were read, so the "..." reply still returns both.
  if (choices->empty()) {
    r.Messages = {GptMessage(GptRole::Assistant, "...")};
    LogFailed("No message returned");
    return r;
  }
  const json& first = (*choices)[0];
  // Points into body rather than copying, so body must outlive it. It stays null when any step of
  // the path is missing or has another type.
  const json* content = nullptr;
  if (first.is_object()) {
    if (auto message = first.find("message"); message != first.end() && message->is_object()) {
      if (auto c = message->find("content"); c != message->end() && c->is_string()) content = &*c;
    }
  }
  if (!content || content->get_ref<const std::string&>().empty()) return Unreadable("its first choice has no text");
  r.Messages = {GptMessage(GptRole::Assistant, ProcessResponseMessage(content->get<std::string>(), roleName))};
  return r;
}

// The parameters are taken by value because the coroutine is suspended during the transfer:
// roleName is read again after it resumes, when a caller's string might be gone.
engine::Task<GptResponse> GptRequestManager::RequestGpt(std::vector<GptMessage> messageList, std::string roleName,
                                                        bool liteModel, int formatterVersion,
                                                        std::vector<std::string> replacedReplies) {
  // Counted before the address check, so a request that is never sent raises the serial too.
  ++_serial;
  engine::HttpRequest request = BuildRequest(messageList, liteModel, formatterVersion, replacedReplies);
  engine::HttpResponse reply;
  if (request.url.empty()) {
    // Nothing is sent; the otherwise default response goes through ReadReply like any other, so
    // logging and the result take the same path.
    reply.error = "the AI chat address is not configured";
  } else {
    reply = co_await SendWebRequest(std::move(request));
  }
  co_return ReadReply(reply, roleName);
}

}  // namespace solvane
