#pragma once
// Opening an address with the system (browser, mail client, store). Every address asked for
// is recorded, so tests and automation scripts can check what the app opened; in headless
// runs recording and a log line are all that happens. Main thread.
#include <string>
#include <vector>

namespace engine {

class SystemUrl {
 public:
  // Returns false (and logs) for a text that is not an absolute address with a scheme
  // ("https:", "mailto:", "market:", …) or that contains control characters; such a text
  // is neither recorded nor handed to the desktop. Also false when the desktop refused it.
  static bool Open(const std::string& url);
  // Every accepted address in the order asked for.
  static const std::vector<std::string>& Opened();
  static void ClearOpened();
};

}  // namespace engine
