#pragma once
// Replies from an OpenAI-compatible chat-completions server (a local inference server or a
// hosted endpoint): POST BASE/chat/completions with the conversation, the model of the
// player's choice and the reply budget. A reply cut off ("length") or not in a structured
// format is asked for once more with a repair instruction; when that fails too the turn is an
// error (and the player is not charged). The call runs on the server's network threads.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "server/ai/provider.h"

namespace server::ai {

class UpstreamHttp;
class AiMetrics;
struct HttpOutcome;

enum class JsonMode { Auto, On, Off };

struct OpenAiSettings {
  std::string base_url;        // e.g. http://127.0.0.1:8000/v1 (no trailing /chat/completions)
  std::string api_key;         // from the environment; sent as a bearer token, never logged
  std::string model_pro;
  std::string model_lite;
  std::chrono::milliseconds timeout{50'000};  // for the whole turn, the repair included
  int max_tokens_cap = 1024;   // the app's max_tokens is passed on, lowered to this
  // response_format {"type": "json_object"}: Auto sends it until the server refuses it once.
  JsonMode json_mode = JsonMode::Auto;
};

class OpenAiProvider final : public ChatProvider {
 public:
  // `http` and `metrics` must outlive the provider.
  OpenAiProvider(OpenAiSettings settings, UpstreamHttp& http, AiMetrics& metrics);
  ~OpenAiProvider() override;

  std::string_view name() const override { return "openai"; }
  void Reply(ChatTurn turn, std::function<void(ProviderResult)> done) override;

  struct Turn;  // one turn in flight (openai_provider.cpp)

 private:
  void Send(std::shared_ptr<Turn> turn);
  void OnResponse(std::shared_ptr<Turn> turn, HttpOutcome outcome);
  std::string Redacted(std::string text) const;

  OpenAiSettings settings_;
  UpstreamHttp& http_;
  AiMetrics& metrics_;
  std::atomic<bool> json_mode_{true};
};

// The instruction added to the conversation when a reply must be asked for again.
std::string RepairInstruction(bool cut_off, int formatter);
// The instruction sent with a regenerate: answer anew, unlike the replies it replaces (the
// newest five, each cut to 600 bytes).
std::string RegenerateInstruction(const std::vector<std::string>& replaced);

}  // namespace server::ai
