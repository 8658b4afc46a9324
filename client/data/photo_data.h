#pragma once
// One story photo of a character: sent in the chat (locked at first) and perhaps unlocked.
#include <string>

namespace solvane {

struct PhotoData {
  std::string PhotoName;  // the photo's asset address
  bool Unlock = false;
  int Price = 0;          // gems it costs or cost

  bool operator==(const PhotoData&) const = default;
};

}  // namespace solvane
