#pragma once
// Application lifecycle notifications: pause (window minimised / restored), focus (gained /
// lost) and quit (window closed or a quit requested). The window posts them; managers
// subscribe. Listeners run on the main thread in the order they subscribed.
#include <cstdint>
#include <functional>

namespace engine {

class Lifecycle {
 public:
  using BoolListener = std::function<void(bool)>;
  using Listener = std::function<void()>;
  // Returns an id for Unsubscribe.
  static uint64_t OnPause(BoolListener fn);
  static uint64_t OnFocus(BoolListener fn);
  static uint64_t OnQuit(Listener fn);
  static void Unsubscribe(uint64_t id);

  static void NotifyPause(bool paused);
  static void NotifyFocus(bool focused);
  static void NotifyQuit();
  // Asks the loop to end after the current frame (quit listeners run first).
  static void RequestQuit();
  static bool QuitRequested();
  static bool Paused();
  // Drops every listener and flag (tests).
  static void Reset();
};

}  // namespace engine
