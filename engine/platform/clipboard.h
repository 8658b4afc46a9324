#pragma once
// The system clipboard (the share sheet's fallback). With a video subsystem up and a real
// display it is the desktop's clipboard; otherwise an in-process value. Main thread.
#include <string>

namespace engine {

class Clipboard {
 public:
  static void SetText(const std::string& text);
  // The current text; empty when there is none.
  static std::string Text();
};

}  // namespace engine
