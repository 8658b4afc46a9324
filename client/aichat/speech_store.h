#pragma once
// Spoken lines already synthesised: in the preferences store the key is the spoken text
// itself and the value the address of its audio (a local MP3 path, or the fallback clip's
// address after a failed fetch). The files live in "<data folder>/voice/"; nothing is ever
// deleted.
//
// Every clip gets a name no other clip has: the UTC date and time of its creation to the
// millisecond, a counter and ".mp3" ("20261223-120000-123-1.mp3"), skipping names that exist,
// so a clip made at the same time of day on another day never overwrites one the store still
// points to. Main thread.
#include <string>

namespace solvane {

class SpeechStore {
 public:
  // The stored address for a spoken text, "" when there is none.
  static std::string Lookup(const std::string& spokenText);
  // Stores the address and flushes the preferences store.
  static void Store(const std::string& spokenText, const std::string& address);
  // Whether a local file exists at the address (web addresses never count).
  static bool HasLocalFile(const std::string& address);
  // The folder of the clips (created when missing).
  static std::string Folder();
  // A fresh path for a new clip (see above).
  static std::string NewClipPath();
};

}  // namespace solvane
