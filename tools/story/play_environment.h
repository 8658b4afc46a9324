#pragma once
// What the app sets up before its managers, for a story played outside the app: a fresh
// data folder (removed at the end), the preferences store, the player's document, package
// assets read from a source folder, the wall clock, and the app's frame loop driven by hand.
#include <optional>
#include <string>

#include "engine/app/application.h"
#include "engine/task/tasks.h"

namespace solvane::story {

class PlayEnvironment {
 public:
  // Error and warning lines of the app's log go to `logLine` (nothing else is printed).
  PlayEnvironment(const std::string& packageDir, std::function<void(const std::string&)> logLine);
  ~PlayEnvironment();
  PlayEnvironment(const PlayEnvironment&) = delete;
  PlayEnvironment& operator=(const PlayEnvironment&) = delete;

  // False (with the reason) when the data folder or the preferences store cannot be made.
  bool Ready(std::string& why) const;

  // One frame of 1/60 s of engine time through the app's loop (fixed steps, timers, tasks);
  // the wall clock moves along. With `realTime` the call first waits until the frame is due,
  // so the story runs at the app's pace.
  void Frame(bool realTime);
  double EngineTime() const;

  // Runs frames until the task has finished (at most `maxFrames`). The task's exception
  // text, if it threw, goes to `error`; std::nullopt when it threw or did not finish.
  template <typename T>
  std::optional<T> Await(engine::Task<T> task, std::string& error, int maxFrames = 6000) {
    std::optional<T> out;
    bool done = false;
    engine::Spawn(Capture(std::move(task), &out, &done, &error));
    for (int i = 0; i < maxFrames && !done; ++i) Frame(false);
    if (!done && error.empty()) error = "did not finish";
    return out;
  }
  bool AwaitVoid(engine::Task<void> task, std::string& error, int maxFrames = 6000);

 private:
  template <typename T>
  static engine::Task<void> Capture(engine::Task<T> task, std::optional<T>* out, bool* done, std::string* error) {
    try {
      *out = co_await task;
    } catch (const std::exception& e) {
      *error = e.what();
    }
    *done = true;
  }
  static engine::Task<void> CaptureVoid(engine::Task<void> task, bool* done, std::string* error);

  std::string _dataDir;
  bool _prefsOpen = false;
  engine::Application _loop;
  double _nextFrameReal = -1;
  long long _wallMs = 0;  // wall-clock milliseconds moved so far
};

}  // namespace solvane::story
