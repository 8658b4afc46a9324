/*
 * Builds the id from four 32-bit entropy draws, eight hex digits each, lowest nibble first:
 * 0x1234abcd is written as "dcba4321".
 */
#include "engine/sdk/unique_id.h"

#include <random>

namespace engine {

std::string NewUniqueId128() {
  static thread_local std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(32);
  for (int word = 0; word < 4; ++word) {
    uint32_t bits = device();
    for (int nibble = 0; nibble < 8; ++nibble) {
      id.push_back(kHex[bits & 0xF]);
      bits >>= 4;
    }
  }
  return id;
}

}  // namespace engine
