/*
 * Builds the AI and speech parts from the server configuration and ties their lifetimes together
 * in AiComponents. The provider setting chooses between an upstream model reached over HTTP and
 * offline voice lines; the chat service, reply screen and speech service are then built the same
 * way for both. Later parts borrow earlier ones, so construction order matters. After building,
 * AttachNetwork connects the upstream client to an io_context, and Stop, also run by the
 * destructor, detaches it and stops speech.
 */
#include "server/ai/ai_setup.h"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "server/ai/chat_service.h"
#include "server/ai/offline/voice_lines.h"
#include "server/ai/openai_provider.h"
#include "server/ai/provider.h"
#include "server/ai/reply_screen.h"
#include "server/ai/upstream_http.h"
#include "server/config/config.h"
#include "server/speech/speech_service.h"
#include "server/speech/speech_synth.h"

namespace server::ai {

namespace {

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// "Celeste=en-gb+f4, Jun = en-us+m3" → {Celeste: en-gb+f4, Jun: en-us+m3}.
std::map<std::string, std::string> ParseVoices(const std::string& text) {
  std::map<std::string, std::string> voices;
  size_t pos = 0;
  // pos == size still gets a pass, which handles an empty setting or a trailing comma as an empty
  // item. Without a further comma pos becomes size + 1 and ends the loop.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    std::string item = Trim(std::string_view(text).substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    pos = comma == std::string::npos ? text.size() + 1 : comma + 1;
    if (item.empty()) continue;
    // Without "=" both halves stay empty and the check below throws. Only the first "=" splits the
    // item.
    size_t eq = item.find('=');
    std::string speaker = eq == std::string::npos ? std::string() : Trim(std::string_view(item).substr(0, eq));
    std::string voice = eq == std::string::npos ? std::string() : Trim(std::string_view(item).substr(eq + 1));
    if (speaker.empty() || !speech::IsVoiceName(voice)) {
      throw ConfigError(fmt::format("setting \"tts_voices\": \"{}\" is not SPEAKER=VOICE with an espeak voice name", item));
    }
    // A speaker listed twice keeps the later voice.
    voices[speaker] = voice;
  }
  return voices;
}

// Any value other than "on" or "off" means Auto.
JsonMode JsonModeOf(const std::string& v) {
  if (v == "on") return JsonMode::On;
  if (v == "off") return JsonMode::Off;
  return JsonMode::Auto;
}

}  // namespace

AiComponents::AiComponents() = default;
AiComponents::~AiComponents() { Stop(); }

void AiComponents::AttachNetwork(boost::asio::io_context& context) {
  // Offline replies have no upstream client, so there is nothing to attach.
  if (upstream) upstream->Attach(context);
}

// The destructor calls this again after an explicit stop, so both calls must tolerate a repeat.
// The null tests also cover an object whose construction was cut short by an exception.
void AiComponents::Stop() {
  if (upstream) upstream->Detach();
  if (speech) speech->Stop();
}

std::unique_ptr<AiComponents> MakeAiComponents(const ServerConfig& config, GemLedger& ledger) {
  auto parts = std::make_unique<AiComponents>();
  const AiSettings& a = config.ai;
  if (a.provider == "openai") {
    if (a.base_url.empty()) throw ConfigError("setting \"ai_base_url\": required when ai_provider = openai");
    if (a.model_pro.empty()) throw ConfigError("setting \"ai_model_pro\": required when ai_provider = openai");
    OpenAiSettings s;
    s.base_url = a.base_url;
    s.model_pro = a.model_pro;
    // One configured model is enough: lite requests then use the pro model.
    s.model_lite = a.model_lite.empty() ? a.model_pro : a.model_lite;
    s.timeout = std::chrono::milliseconds(a.timeout_ms);
    s.max_tokens_cap = a.max_tokens;
    s.json_mode = JsonModeOf(a.json_mode);
    // getenv returns null for an unset variable, and building a string from null is undefined, so
    // the key is assigned only when one is found.
    if (const char* key = a.api_key_env.empty() ? nullptr : std::getenv(a.api_key_env.c_str())) s.api_key = key;
    engine::Log::Info("ai: replies from {} (models {} / {}), API key {}", RedactUrl(a.base_url), s.model_pro,
                      s.model_lite, s.api_key.empty() ? fmt::format("not set (${} is empty)", a.api_key_env)
                                                      : fmt::format("from ${}", a.api_key_env));
    parts->upstream = std::make_unique<UpstreamHttp>();
    // The settings are moved away here, so the log line that reads them has to come first.
    parts->provider = std::make_unique<OpenAiProvider>(std::move(s), *parts->upstream, parts->metrics);
  } else {
    auto library = std::make_shared<offline::VoiceLineLibrary>(offline::VoiceLineLibrary::Load(config.VoiceLinesDir()));
    parts->provider = MakeOfflineProvider(std::move(library));
  }
  parts->screen = std::make_unique<ReplyScreen>(std::filesystem::path(config.ContentRoot()) / "Solvane" /
                                                "Release" / "limitcontent.json");
  // Chat receives the provider by reference and the screen as a raw pointer; parts keeps
  // ownership, so both must exist before this line.
  parts->chat = std::make_unique<ChatService>(ledger, *parts->provider, parts->metrics, parts->screen.get());
  speech::SpeechOptions so;
  // Throws ConfigError on a malformed entry, before the speech service is created.
  so.voices = ParseVoices(config.speech.voices);
  so.cache_dir = config.SpeechCacheDir();
  so.cache_bytes = config.speech.cache_bytes;
  so.queue_limit = config.speech.queue_limit;
  so.queue_per_device = config.speech.queue_per_device;
  so.queue_per_address = config.speech.queue_per_address;
  so.cache_bytes_per_device = config.speech.cache_bytes_per_device;
  so.espeak_data = config.speech.espeak_data;
  parts->speech = std::make_unique<speech::SpeechService>(std::move(so), parts->metrics);
  return parts;
}

}  // namespace server::ai
