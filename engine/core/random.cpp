/*
 * Serves integers, reals, keys and GUID text from one shared 64-bit Mersenne Twister, seeded from
 * entropy on first use, so after Seed() the results depend only on the order of the draws.
 */
#include "engine/core/random.h"

#include <fmt/format.h>

namespace engine {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}

void Random::Seed(uint64_t seed) { Engine().seed(seed); }
void Random::SeedFromEntropy() {
  std::random_device rd;
  Engine().seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution includes both ends, hence the minus one: Range(0, 3) yields 0, 1 or 2.
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(Engine());
}

double Random::Value() {
  std::uniform_real_distribution<double> d(0.0, 1.0);
  return d(Engine());
}

Random::Key128 Random::NewKey() { return Key128{Engine()(), Engine()()}; }

std::string Random::NewGuid() {
  uint64_t a = Engine()(), b = Engine()();
  a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  // The top two bits become 10, so the fourth group starts with 8, 9, a or b.
  b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", static_cast<uint32_t>(a >> 32),
                     static_cast<uint32_t>((a >> 16) & 0xFFFF), static_cast<uint32_t>(a & 0xFFFF),
                     static_cast<uint32_t>(b >> 48), b & 0xFFFFFFFFFFFFull);
}

}  // namespace engine
