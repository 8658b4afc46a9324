#pragma once
// The share-sheet stand-in. A desktop has no share sheet, so sharing copies the text to the
// clipboard (engine/platform/clipboard.h) and reports that as the chosen target. Main thread;
// the result callback runs inside Share.
#include <functional>
#include <string>

namespace engine {

struct ShareResult {
  std::string result;  // "Shared", or "Failed" for an empty text
  std::string target;  // where it went: "Clipboard"
};

class ShareSheet {
 public:
  static void Share(const std::string& text, const std::string& subject, std::function<void(const ShareResult&)> done);
};

}  // namespace engine
