#pragma once
// Speech synthesis (libespeak-ng) and MP3 encoding (LAME). The espeak API is one global
// state: a process creates one SpeechSynth and uses it from one thread only (speech_worker.h).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace server::speech {

struct Pcm {
  std::vector<int16_t> samples;  // mono
  int sample_rate = 22050;
  double seconds() const { return sample_rate ? static_cast<double>(samples.size()) / sample_rate : 0; }
};

class SpeechSynth {
 public:
  // Initialises espeak with its data folder (empty: the system's). Throws std::runtime_error
  // when espeak cannot start (data missing). Only one instance may exist at a time.
  explicit SpeechSynth(const std::string& data_path = {});
  ~SpeechSynth();
  SpeechSynth(const SpeechSynth&) = delete;
  SpeechSynth& operator=(const SpeechSynth&) = delete;

  // Speaks UTF-8 `text` (plain text: no markup, no phoneme codes) with the espeak voice
  // `voice` ("en-gb+f4"), `pitch` -50..50 around the voice's own. Nothing, with `error` set,
  // when the voice is not installed or synthesis fails.
  std::optional<Pcm> Speak(const std::string& text, const std::string& voice, int pitch, std::string* error);

  int sample_rate() const { return sample_rate_; }

 private:
  // Makes `voice` current: an espeak voice name, or a language tag with a variant.
  bool SelectVoice(const std::string& voice);

  int sample_rate_ = 0;
  std::map<std::string, std::string> resolved_;  // requested voice → espeak name ("" = none)
};

// MP3 of mono PCM (CBR, `kbps`). Empty when LAME fails.
std::string EncodeMp3(const Pcm& pcm, int kbps = 48);

// True for a plain espeak voice name: a language tag ("en", "en-gb", "en-us") with an
// optional variant ("+f4", "+m3"), letters, digits and '-' only.
bool IsVoiceName(const std::string& name);

}  // namespace server::speech
