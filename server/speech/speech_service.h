#pragma once
// The speech endpoint's work: maps a character's Speaker name to an espeak voice, answers a
// line from the disk cache when it was spoken before, and otherwise queues it for the one
// speech thread (espeak is a single global state), which synthesises, encodes to MP3, stores
// the clip and answers every request waiting for the same line.
//
// One thread serves everyone, so it is shared fairly: each device may have a few lines
// waiting (and each client address a few more), queued lines are spoken in turn across
// devices (round robin, not first come), and the clips one device adds to the cache in a day
// are capped, so a device speaking endless new lines cannot push everyone else's clips out.
#include <condition_variable>
#include <cstdint>
#include <deque>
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
  size_t queue_per_device = 4;        // lines one device may have waiting (0 = no cap)
  size_t queue_per_address = 16;      // lines one client address may have waiting (0 = no cap)
  int64_t cache_bytes_per_device = 16ll << 20;  // clip bytes one device may add to the cache a
                                                // UTC day; later clips are served, not kept (0 = no cap)
  std::string espeak_data;            // empty: the system's espeak-ng data
  int mp3_kbps = 48;
};

struct SpeechOutcome {
  bool ok = false;
  std::string mp3;
  bool cached = false;       // answered from the cache
  int http_status = 200;     // when not ok: 400 unknown voice, 429 too many lines waiting
                             // for this device or address, 503 busy or unavailable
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

  // Who asks for a line.
  struct Requester {
    std::string device;
    std::string address;
  };

  // `done` runs exactly once: at once on a cache hit or a refusal, else on the speech thread.
  void Speak(std::string text, std::string speaker, int pitch, Requester who,
             std::function<void(SpeechOutcome)> done);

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
    Requester who;
  };
  void Work(const Job& job, SpeechSynth* synth);
  // The next line to speak: the oldest of the device whose turn it is. Under mu_.
  Job NextJob();
  // Whether a clip of `bytes` by `device` may still be kept in the cache today (and counts it).
  bool MayCache(const std::string& device, int64_t bytes);

  SpeechOptions options_;
  ai::AiMetrics& metrics_;
  std::unique_ptr<SpeechCache> cache_;
  std::shared_ptr<SpeechThread> thread_;
  mutable std::mutex mu_;
  std::condition_variable idle_;
  size_t queued_ = 0;  // jobs posted and not finished
  std::map<std::string, std::vector<std::function<void(SpeechOutcome)>>> waiting_;  // by key
  std::map<std::string, std::deque<Job>> pending_;   // lines not started, by device
  std::deque<std::string> turns_;                    // devices with pending lines, next first
  std::map<std::string, size_t> per_device_;         // lines waiting or being spoken
  std::map<std::string, size_t> per_address_;
  std::map<std::string, int64_t> cached_today_;      // clip bytes kept per device today
  int64_t cache_day_ = -1;
  bool stopping_ = false;
  uint64_t synthesised_ = 0;
};

}  // namespace server::speech
