#pragma once
// Plain sentences for the player about a store that could not be read and was kept aside
// ("Your settings could not be read..."). The store that finds the damage adds one; the app
// shows each once (the damaged file is moved aside, so a later run does not find it again).
// Thread-safe.
#include <string>
#include <vector>

namespace engine {

class StoreNotices {
 public:
  // Queues a sentence; the same sentence queued again before it was taken is dropped.
  static void Add(std::string sentence);
  // Every sentence queued since the last call, oldest first.
  static std::vector<std::string> TakeAll();
  // True when something waits to be shown.
  static bool Pending();
};

}  // namespace engine
