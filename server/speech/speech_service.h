#pragma once
// The speech endpoint's work: maps a character's Speaker name to an espeak voice, answers a
// line from the disk cache when it was spoken before, and otherwise queues it for the one
// speech thread (espeak is a single global state), which synthesises, encodes to MP3, stores
// the clip and answers every request waiting for the same line.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server::ai {
class AiMetrics;
}

namespace server::speech {

class SpeechCache;
class SpeechThread;
class SpeechSynth;

struct SpeechOptions {
  // Speaker name → espeak voice. A Speaker not listed is used as the voice itself when it is
  // a plain espeak voice name ("en-gb+f4").
  std::map<std::string, std::string> voices;
  std::string cache_dir;              // created when missing
  int64_t cache_bytes = 256ll << 20;
  size_t queue_limit = 64;            // lines waiting for the speech thread; more answer 503
  std::string espeak_data;            // empty: the system's espeak-ng data
  int mp3_kbps = 48;
};

struct SpeechOutcome {
  bool ok = false;
  std::string mp3;
  bool cached = false;       // answered from the cache
  int http_status = 200;     // when not ok: 400 unknown voice, 503 busy or unavailable
  std::string message;       // readable by a player
};

class SpeechService {
 public:
  // Joins the process's speech thread; throws std::runtime_error when the cache folder cannot
  // be made. An espeak that cannot start is logged, and requests then answer 503.
  SpeechService(SpeechOptions options, ai::AiMetrics& metrics);
  ~SpeechService();
  SpeechService(const SpeechService&) = delete;
  SpeechService& operator=(const SpeechService&) = delete;

  // `done` runs exactly once: at once on a cache hit or a refusal, else on the speech thread.
  void Speak(std::string text, std::string speaker, int pitch, std::function<void(SpeechOutcome)> done);

  // The espeak voice of a Speaker name, or nothing when it names none.
  std::optional<std::string> VoiceFor(const std::string& speaker) const;

  // Refuses new lines, answers queued ones with 503 and waits for the line being spoken.
  // Idempotent.
  void Stop();

  uint64_t synthesised() const;
  size_t queued() const;  // lines waiting for or being spoken by the speech thread
  SpeechCache& cache() { return *cache_; }

 private:
  struct Job {
    std::string key;
    std::string text;
    std::string voice;
    int pitch = 0;
  };
  void Work(const Job& job, SpeechSynth* synth);

  SpeechOptions options_;
  ai::AiMetrics& metrics_;
  std::unique_ptr<SpeechCache> cache_;
  std::shared_ptr<SpeechThread> thread_;
  mutable std::mutex mu_;
  std::condition_variable idle_;
  size_t queued_ = 0;  // jobs posted and not finished
  std::map<std::string, std::vector<std::function<void(SpeechOutcome)>>> waiting_;  // by key
  bool stopping_ = false;
  uint64_t synthesised_ = 0;
};

}  // namespace server::speech
