/*
 * Turns a request for a spoken line into a cached clip, a refusal or a job for the speech thread.
 * Speak queues the job under mu_ and posts one task; the task takes the next job in turn, and Work
 * synthesises it, may cache it and answers everyone in waiting_ under its key. The queues, quotas
 * and counters share mu_, which is released before a callback runs. queued_ falls only after a
 * job's callbacks return, and Stop relies on that.
 */
#include "server/speech/speech_service.h"

#include <chrono>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "server/ai/ai_metrics.h"
#include "server/speech/speech_cache.h"
#include "server/speech/speech_synth.h"
#include "server/speech/speech_thread.h"

namespace server::speech {

namespace {

SpeechOutcome Refused(int status, std::string message) {
  SpeechOutcome out;
  out.ok = false;
  out.http_status = status;
  out.message = std::move(message);
  return out;
}

}  // namespace

// options_ is declared before cache_ and thread_, so both are built from the moved-in copy.
SpeechService::SpeechService(SpeechOptions options, ai::AiMetrics& metrics)
    : options_(std::move(options)),
      metrics_(metrics),
      cache_(std::make_unique<SpeechCache>(options_.cache_dir, options_.cache_bytes)),
      thread_(SpeechThread::Acquire(options_.espeak_data)) {
  metrics_.SpeechCacheBytes(cache_->bytes());
}

// Posted tasks hold a bare this, so the members must not go before the last job has finished.
SpeechService::~SpeechService() { Stop(); }

std::optional<std::string> SpeechService::VoiceFor(const std::string& speaker) const {
  // The configured names come first, so an entry can redirect a name that is itself a valid voice.
  if (auto it = options_.voices.find(speaker); it != options_.voices.end()) return it->second;
  if (IsVoiceName(speaker)) return speaker;
  return std::nullopt;
}

void SpeechService::Speak(std::string text, std::string speaker, int pitch, Requester who,
                          std::function<void(SpeechOutcome)> done) {
  std::optional<std::string> voice = VoiceFor(speaker);
  if (!voice) {
    metrics_.SpeechRequest("error");
    done(Refused(400, fmt::format("no voice is configured for the speaker \"{}\"", speaker)));
    return;
  }
  // Keyed by the resolved voice, so two speakers mapped to one voice share a clip.
  std::string key = SpeechCache::KeyOf(text, *voice, pitch);
  if (auto hit = cache_->Get(key)) {
    metrics_.SpeechRequest("cache_hit");
    SpeechOutcome out;
    out.ok = true;
    out.cached = true;
    out.mp3 = std::move(*hit);
    done(std::move(out));
    return;
  }
  {
    std::unique_lock lock(mu_);
    if (stopping_) {
      // mu_ is not recursive, and a callback that asks this service for something would lock it
      // again.
      lock.unlock();
      done(Refused(503, "the server is shutting down"));
      return;
    }
    auto waiting = waiting_.find(key);
    // A request that joins here adds no job, so it passes the limits below and counts against no
    // device or address.
    if (waiting != waiting_.end()) {  // the same line is being spoken: share it
      waiting->second.push_back(std::move(done));
      return;
    }
    if (queued_ >= options_.queue_limit) {
      lock.unlock();
      metrics_.SpeechRequest("busy");
      done(Refused(503, "speech is busy right now; please try again"));
      return;
    }
    size_t& mine = per_device_[who.device];
    size_t& from_address = per_address_[who.address];
    if ((options_.queue_per_device > 0 && mine >= options_.queue_per_device) ||
        (options_.queue_per_address > 0 && from_address >= options_.queue_per_address)) {
      // The lookups above insert zero entries; removing them keeps refused requests from growing
      // the maps.
      if (mine == 0) per_device_.erase(who.device);
      if (from_address == 0) per_address_.erase(who.address);
      lock.unlock();
      metrics_.SpeechRequest("busy");
      done(Refused(429, "too many lines are waiting to be spoken for you; please wait for them"));
      return;
    }
    ++mine;
    ++from_address;
    waiting_[key].push_back(std::move(done));
    ++queued_;
    std::deque<Job>& queue = pending_[who.device];
    // A device stands in turns_ once exactly while it has pending lines, so it is added only when
    // its queue was empty.
    if (queue.empty()) turns_.push_back(who.device);
    queue.push_back(Job{key, std::move(text), *voice, pitch, who});
  }
  // One task per line; each speaks whichever line's turn it is when it runs.
  thread_->Post([this](SpeechSynth* synth) {
    Job job;
    {
      std::lock_guard lock(mu_);
      // Each task is posted after its own job was queued and takes just one, so there is a job for
      // it here.
      job = NextJob();
    }
    Work(job, synth);
  });
}

// Needs a non-empty turns_. If A queues a1, a2 and a3 and then B queues b1, the order is a1, b1,
// a2, a3.
SpeechService::Job SpeechService::NextJob() {
  std::string device = std::move(turns_.front());
  turns_.pop_front();
  auto it = pending_.find(device);
  Job job = std::move(it->second.front());
  it->second.pop_front();
  if (it->second.empty()) {
    pending_.erase(it);
  } else {
    turns_.push_back(device);  // its next line waits for everyone else's turn
  }
  return job;
}

bool SpeechService::MayCache(const std::string& device, int64_t bytes) {
  if (options_.cache_bytes_per_device <= 0) return true;
  // Whole hours since the epoch over 24: 1,700,000,000 s is 472,222 hours, so day 19,675.
  int64_t day = std::chrono::duration_cast<std::chrono::hours>(std::chrono::system_clock::now().time_since_epoch()).count() / 24;
  std::lock_guard lock(mu_);
  if (day != cache_day_) {
    cached_today_.clear();
    cache_day_ = day;
  }
  int64_t& used = cached_today_[device];
  // A clip that does not fit is not counted, so a smaller one may still be kept: with a cap of
  // 1,000 and 900 used, 200 is turned down and 100 then fits.
  if (used + bytes > options_.cache_bytes_per_device) return false;
  used += bytes;
  return true;
}

void SpeechService::Work(const Job& job, SpeechSynth* synth) {
  SpeechOutcome out;
  bool stopping = false;
  {
    // Read once at the start: a line already being spoken when Stop is called is still finished
    // and delivered.
    std::lock_guard lock(mu_);
    stopping = stopping_;
  }
  if (stopping) {
    out = Refused(503, "the server is shutting down");
  } else if (!synth) {
    out = Refused(503, "speech is not available on this server");
  } else {
    auto start = std::chrono::steady_clock::now();
    std::string error;
    std::optional<Pcm> pcm = synth->Speak(job.text, job.voice, job.pitch, &error);
    std::string mp3 = pcm ? EncodeMp3(*pcm, options_.mp3_kbps) : std::string();
    if (!pcm) {
      engine::Log::Warning("speech: {}", error);
      out = Refused(400, error);
    } else if (mp3.empty()) {
      engine::Log::Error("speech: MP3 encoding failed for voice {}", job.voice);
      out = Refused(500, "the line could not be encoded");
    } else {
      metrics_.SpeechSynthesis(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (MayCache(job.who.device, static_cast<int64_t>(mp3.size()))) {
        // Stored before the key leaves waiting_, so requests that start after that can hit the
        // cache instead of queueing the line again.
        cache_->Put(job.key, mp3);
        metrics_.SpeechCacheBytes(cache_->bytes());
      }
      out.ok = true;
      out.mp3 = std::move(mp3);
    }
  }
  std::vector<std::function<void(SpeechOutcome)>> waiters;
  {
    std::lock_guard lock(mu_);
    if (out.ok) ++synthesised_;
    auto it = waiting_.find(job.key);
    if (it != waiting_.end()) {
      waiters = std::move(it->second);
      waiting_.erase(it);
    }
  }
  // Runs without mu_, but the job still counts in queued_, so a callback that called Stop here
  // would wait for itself forever. The last waiter gets the clip by move, the others a copy.
  for (size_t i = 0; i < waiters.size(); ++i) {
    metrics_.SpeechRequest(out.ok ? "synthesised" : "error");
    if (i + 1 == waiters.size()) waiters[i](std::move(out));
    else waiters[i](out);
  }
  // Notified under the lock: once Stop sees 0 it may destroy this service.
  std::lock_guard lock(mu_);
  // Releases the places Speak took for the device and address that queued the job; entries at zero
  // go, so the maps hold only those with unfinished lines.
  if (auto d = per_device_.find(job.who.device); d != per_device_.end() && --d->second == 0) per_device_.erase(d);
  if (auto a = per_address_.find(job.who.address); a != per_address_.end() && --a->second == 0) per_address_.erase(a);
  --queued_;
  idle_.notify_all();
}

// Drops no job: the queued ones still pass through Work, which refuses them quickly, until queued_
// reaches 0. A second call finds 0 and returns at once.
void SpeechService::Stop() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  idle_.wait(lock, [this] { return queued_ == 0; });
}

size_t SpeechService::queued() const {
  std::lock_guard lock(mu_);
  return queued_;
}

uint64_t SpeechService::synthesised() const {
  std::lock_guard lock(mu_);
  return synthesised_;
}

}  // namespace server::speech
