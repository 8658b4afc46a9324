#pragma once
// The one-byte scrambling of bundle files: every stored byte is the original byte XOR-ed with
// one constant. The same call scrambles and unscrambles, and a byte's value does not depend on
// its position, so any slice of a file can be unscrambled on its own.
#include <cstddef>
#include <cstdint>

namespace engine {

// The constant the packer uses when none is given; the app passes the same value to
// GameDecryptionServices. Both sides must agree.
inline constexpr uint8_t kDefaultScrambleKey = 0x6B;

void XorScramble(void* data, size_t size, uint8_t key);

}  // namespace engine
