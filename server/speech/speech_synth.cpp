/*
 * Turns text into PCM with espeak-ng and PCM into MP3 with LAME. Speak checks the voice name,
 * selects the voice and points g_target at its buffer; Collect, registered by the constructor,
 * appends the samples there while espeak runs. Voice lookups are remembered, failures included, so
 * the voice list is scanned at most once per requested name. The globals are shared by the whole
 * process, like espeak's own state, whereas EncodeMp3 and IsVoiceName use neither.
 */
#include "server/speech/speech_synth.h"

#include <espeak-ng/speak_lib.h>
#include <lame/lame.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <stdexcept>

#include <fmt/format.h>

namespace server::speech {

namespace {

std::atomic<bool> g_alive{false};

std::string ToLowerAscii(std::string s) {
  // The cast matters: tolower is undefined for negative values, which bytes of UTF-8 text can be
  // where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Where the synthesis in progress writes its samples. espeak runs on one thread only.
std::vector<int16_t>* g_target = nullptr;

// espeak calls this with a block of samples at a time, and with a null `wav` at the end. Returning
// 0 tells it to go on.
int Collect(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0 && g_target) g_target->insert(g_target->end(), wav, wav + count);
  return 0;
}

}  // namespace

SpeechSynth::SpeechSynth(const std::string& data_path) {
  // exchange tests and sets in one step, so only one of two racing constructors gets past it.
  if (g_alive.exchange(true)) throw std::runtime_error("speech: only one synthesiser may exist");
  // Synchronous output hands the samples to the callback instead of playing them. The option makes
  // espeak return an error when its data is missing, where it would otherwise end the process.
  sample_rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, data_path.empty() ? nullptr : data_path.c_str(),
                                   espeakINITIALIZE_DONT_EXIT);
  if (sample_rate_ <= 0) {
    // The destructor does not run after a throwing constructor, so the flag is cleared here to
    // allow another attempt.
    g_alive = false;
    throw std::runtime_error(fmt::format("speech: espeak-ng cannot start (data folder {})",
                                         data_path.empty() ? "of the system" : data_path));
  }
  espeak_SetSynthCallback(Collect);
}

SpeechSynth::~SpeechSynth() {
  espeak_Terminate();
  g_alive = false;
}

bool SpeechSynth::SelectVoice(const std::string& voice) {
  auto known = resolved_.find(voice);
  // An empty name records an earlier failure. A known voice is still set again, since another may
  // have been selected in between.
  if (known != resolved_.end()) return !known->second.empty() && espeak_SetVoiceByName(known->second.c_str()) == EE_OK;
  std::string chosen;
  if (espeak_SetVoiceByName(voice.c_str()) == EE_OK) {
    chosen = voice;
  } else {
    // A language tag ("en-gb") names the voice file that speaks it best ("en"); the variant
    // ("+f4") carries over.
    size_t plus = voice.find('+');
    // "en-GB+f4" splits into "en-gb" and "+f4". Without a plus sign, substr takes the whole name.
    std::string language = ToLowerAscii(voice.substr(0, plus));
    std::string variant = plus == std::string::npos ? std::string() : voice.substr(plus);
    // Higher than any priority byte, so the first matching tag is accepted.
    int best_priority = 1000;
    std::string best_file;
    for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v && *v; ++v) {
      // The list is a run of entries, each a priority byte and a zero-terminated tag, ended by a
      // zero byte. A lower priority number is a better match.
      const char* p = (*v)->languages;
      while (p && *p) {
        int priority = static_cast<unsigned char>(*p);
        std::string tag = ToLowerAscii(p + 1);
        if (tag == language && priority < best_priority && (*v)->identifier) {
          best_priority = priority;
          std::string id = (*v)->identifier;
          // "gmw/en" gives "en". Without a slash, rfind returns npos, adding 1 wraps to 0, and the
          // identifier is kept whole.
          best_file = id.substr(id.rfind('/') + 1);
        }
        // Skips the priority byte, the tag and its terminator: 1 + 5 + 1 = 7 bytes for "en-gb".
        p += 1 + tag.size() + 1;
      }
    }
    if (!best_file.empty() && espeak_SetVoiceByName((best_file + variant).c_str()) == EE_OK) chosen = best_file + variant;
  }
  resolved_[voice] = chosen;
  return !chosen.empty();
}

std::optional<Pcm> SpeechSynth::Speak(const std::string& text, const std::string& voice, int pitch,
                                      std::string* error) {
  if (!IsVoiceName(voice)) {
    if (error) *error = fmt::format("\"{}\" is not a voice name", voice);
    return std::nullopt;
  }
  if (!SelectVoice(voice)) {
    if (error) *error = fmt::format("the voice \"{}\" is not installed", voice);
    return std::nullopt;
  }
  // 50 is espeak's normal pitch: -20 gives 30, and 70 is held at 100.
  espeak_SetParameter(espeakPITCH, std::clamp(50 + pitch, 0, 100), 0);
  Pcm pcm;
  pcm.sample_rate = sample_rate_;
  // Room for four seconds, 88200 samples at 22050 Hz; longer speech grows the buffer.
  pcm.samples.reserve(static_cast<size_t>(sample_rate_) * 4);
  g_target = &pcm.samples;
  espeak_ERROR rc = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                 espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
  if (rc == EE_OK) rc = espeak_Synchronize();
  // Cleared before any return, as it points into a local object.
  g_target = nullptr;
  if (rc != EE_OK) {
    if (error) *error = fmt::format("espeak-ng failed ({})", static_cast<int>(rc));
    return std::nullopt;
  }
  if (pcm.samples.empty()) {
    if (error) *error = "nothing to say";
    return std::nullopt;
  }
  return pcm;
}

std::string EncodeMp3(const Pcm& pcm, int kbps) {
  lame_global_flags* lame = lame_init();
  if (!lame) return {};
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_in_samplerate(lame, pcm.sample_rate);
  // Set explicitly, because LAME may otherwise pick a lower rate to suit the bitrate.
  lame_set_out_samplerate(lame, pcm.sample_rate);
  lame_set_brate(lame, kbps);
  lame_set_quality(lame, 7);     // fast; speech needs no more
  lame_set_bWriteVbrTag(lame, 0);
  std::string out;
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return {};
  }
  const size_t n = pcm.samples.size();
  // LAME's stated worst case, 1.25 bytes a sample plus 7200: 10000 samples get 19700 bytes.
  std::vector<unsigned char> buffer(n + n / 4 + 7200);
  // lame_encode_buffer takes non-const pointers but does not write to the input.
  auto* samples = const_cast<short*>(reinterpret_cast<const short*>(pcm.samples.data()));
  int written = lame_encode_buffer(lame, samples, samples, static_cast<int>(n), buffer.data(),
                                   static_cast<int>(buffer.size()));
  if (written >= 0) {
    out.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(written));
    // Writes out what LAME still holds back. The buffer can be reused because its content is
    // already in `out`; if this fails, the result is emptied rather than returned without its end.
    int tail = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    if (tail >= 0) out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(tail));
    else out.clear();
  }
  lame_close(lame);
  return out;
}

// Splits at the first plus sign, so a second one fails the variant check. "en-gb+f4" passes;
// "+f4", "en+" and "en/gb" do not. An underscore is accepted in the variant only.
bool IsVoiceName(const std::string& name) {
  if (name.empty() || name.size() > 40) return false;
  size_t plus = name.find('+');
  std::string language = name.substr(0, plus);
  if (language.empty() || !std::isalpha(static_cast<unsigned char>(language[0]))) return false;
  for (char c : language) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  if (plus != std::string::npos) {
    std::string variant = name.substr(plus + 1);
    if (variant.empty()) return false;
    for (char c : variant) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
  }
  return true;
}

}  // namespace server::speech
