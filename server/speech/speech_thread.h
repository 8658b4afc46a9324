#pragma once
// The one thread of the process that may touch espeak (its API is one global state). Shared
// by every speech service of the process; the synthesiser starts with the first task and
// lives until the process ends (espeak cannot be started again once terminated).
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace server::speech {

class SpeechSynth;

class SpeechThread {
 public:
  // The process's speech thread, started on first use. The first caller's espeak data folder
  // is used (empty: the system's).
  static std::shared_ptr<SpeechThread> Acquire(const std::string& espeak_data);
  ~SpeechThread();  // at exit: runs the tasks still queued, then stops espeak and the thread

  // Runs `task` on the speech thread, in order, with the synthesiser (null when espeak
  // could not start; the reason was logged).
  void Post(std::function<void(SpeechSynth*)> task);

  explicit SpeechThread(std::string espeak_data);  // use Acquire

 private:
  void Run();

  std::string espeak_data_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::function<void(SpeechSynth*)>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server::speech
