#pragma once
// Settings of the AI reply and speech endpoints (keys ai_*, voice_lines, chat_body_limit,
// tts_*; see docs/server.md). The model server's API key is not a setting: it is read from
// the environment variable that `ai_api_key_env` names, and never written anywhere.
#include <cstddef>
#include <cstdint>
#include <string>

namespace server {

struct AiSettings {
  std::string provider = "offline";           // offline | openai
  std::string base_url;                       // OpenAI-compatible API root, e.g. http://127.0.0.1:8000/v1
  std::string api_key_env = "SOLVANE_AI_API_KEY";
  std::string model_pro;
  std::string model_lite;                     // empty: the pro model
  int timeout_ms = 50'000;                    // one reply, a repair included (the app waits 60 s)
  int max_tokens = 1024;                      // ceiling of the app's max_tokens
  std::string json_mode = "auto";             // auto | on | off
  std::string voice_lines;                    // empty: CONTENT_ROOT/voices
  size_t chat_body_limit = 1 << 20;           // largest AI chat request body
};

struct SpeechSettings {
  std::string voices;                         // "Speaker=voice, ..." (a plain voice name needs no entry)
  std::string cache_dir;                      // empty: DATA/speech-cache
  int64_t cache_bytes = 256ll << 20;
  size_t max_text = 2000;                     // bytes of one line
  size_t queue_limit = 64;
  size_t queue_per_device = 4;                // lines one device may have waiting
  size_t queue_per_address = 16;              // lines one client address may have waiting
  int64_t cache_bytes_per_device = 16ll << 20;  // clip bytes one device may add to the cache a day
  std::string espeak_data;                    // empty: the system's espeak-ng data
};

}  // namespace server
