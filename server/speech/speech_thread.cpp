/*
 * Runs posted tasks one at a time on a single thread. Post appends under the mutex and wakes Run,
 * which takes the oldest task and calls it with the lock released, so posting does not wait for a
 * running task. The synthesiser is a local of Run, and is thus created and destroyed on the thread
 * that uses it.
 */
#include "server/speech/speech_thread.h"

#include <pthread.h>

#include "engine/core/log.h"
#include "server/speech/speech_synth.h"

namespace server::speech {

std::shared_ptr<SpeechThread> SpeechThread::Acquire(const std::string& espeak_data) {
  static std::mutex mu;
  // This reference keeps the thread alive after the last service has let go of it.
  static std::shared_ptr<SpeechThread> current;
  std::lock_guard lock(mu);
  if (!current) current = std::make_shared<SpeechThread>(espeak_data);
  return current;
}

SpeechThread::SpeechThread(std::string espeak_data) : espeak_data_(std::move(espeak_data)) {
  thread_ = std::thread([this] { Run(); });
}

SpeechThread::~SpeechThread() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SpeechThread::Post(std::function<void(SpeechSynth*)> task) {
  {
    std::lock_guard lock(mu_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void SpeechThread::Run() {
  pthread_setname_np(pthread_self(), "speech");
  std::unique_ptr<SpeechSynth> synth;
  bool tried = false;
  for (;;) {
    std::function<void(SpeechSynth*)> task;
    {
      std::unique_lock lock(mu_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) break;  // stopping and nothing left
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    if (!tried) {
      // Set before the attempt, so a failed start is not repeated and later tasks get null as
      // well.
      tried = true;
      try {
        synth = std::make_unique<SpeechSynth>(espeak_data_);
      } catch (const std::exception& e) {
        engine::Log::Error("{}; speech requests will be refused", e.what());
      }
    }
    task(synth.get());
  }
}

}  // namespace server::speech
