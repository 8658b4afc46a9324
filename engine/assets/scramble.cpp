#include "engine/assets/scramble.h"

#include <cstring>

namespace engine {

void XorScramble(void* data, size_t size, uint8_t key) {
  if (key == 0 || size == 0) return;
  auto* bytes = static_cast<unsigned char*>(data);
  // Eight bytes at a time; memcpy keeps it free of alignment assumptions.
  const uint64_t wide = 0x0101010101010101ull * key;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    w ^= wide;
    std::memcpy(bytes + i, &w, 8);
  }
  for (; i < size; ++i) bytes[i] ^= key;
}

}  // namespace engine
