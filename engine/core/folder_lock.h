#pragma once
// One process per data folder: an exclusive advisory lock on "<folder>/app.lock", held for
// the life of the process. The system drops the lock when the process ends (also when it is
// killed), so a stale lock file never keeps the app out.
#include <optional>
#include <string>

namespace engine {

class FolderLock {
 public:
  enum class Outcome { Acquired, HeldByAnother, Failed };

  // Takes the lock on `folder` (created when missing). HeldByAnother when another process
  // holds it; Failed (with `error`) when the lock file cannot be made.
  static Outcome Acquire(const std::string& folder, std::string* error = nullptr);
  // Lets go of the lock this process holds (tests; the app keeps it until it ends).
  static void Release();
  // True while this process holds a lock.
  static bool Held();
};

}  // namespace engine
