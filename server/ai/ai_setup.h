#pragma once
// Everything the AI reply and speech endpoints need, built from the configuration: metrics,
// the provider (built-in model or OpenAI-compatible client), the reply service and the
// speech service. The server app owns one and wires it to its network threads.
#include <memory>

#include "server/ai/ai_metrics.h"

namespace boost::asio {
class io_context;
}

namespace server {

struct ServerConfig;
class GemLedger;

namespace speech {
class SpeechService;
}

namespace ai {

class ChatProvider;
class ChatService;
class ReplyScreen;
class UpstreamHttp;

struct AiComponents {
  AiComponents();
  ~AiComponents();

  AiMetrics metrics;
  std::unique_ptr<UpstreamHttp> upstream;
  std::unique_ptr<ChatProvider> provider;
  std::unique_ptr<ReplyScreen> screen;   // the content root's limited words
  std::unique_ptr<ChatService> chat;
  std::unique_ptr<speech::SpeechService> speech;

  // Model-server calls run on `context` (the server's network threads) from now on.
  void AttachNetwork(boost::asio::io_context& context);
  // After the network threads stopped: closes idle upstream connections and stops speech.
  void Stop();
};

// Throws ConfigError naming the setting at fault (an openai provider without ai_base_url or
// ai_model_pro, a malformed tts_voices) and std::runtime_error when the speech cache folder
// cannot be made. `ledger` must outlive the result.
std::unique_ptr<AiComponents> MakeAiComponents(const ServerConfig& config, GemLedger& ledger);

}  // namespace ai
}  // namespace server
