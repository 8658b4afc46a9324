/*
 * Supplies random numbers, keys and GUIDs from one shared 64-bit Mersenne Twister, plus hashes
 * that draw nothing from it. The seed is kept apart in SeedBase, so StableValue can combine it
 * with a hashed purpose regardless of how far the engine has advanced.
 */
#include "engine/core/random.h"

#include <fmt/format.h>

namespace engine {

namespace {
// What the source was last seeded with (StableValue derives from it).
uint64_t& SeedBase() {
  static uint64_t base = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  return base;
}
}  // namespace

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 gen{SeedBase()};
  return gen;
}

void Random::Seed(uint64_t seed) {
  // Base and engine change together; otherwise StableValue would still follow the previous seed.
  SeedBase() = seed;
  Engine().seed(seed);
}
void Random::SeedFromEntropy() {
  std::random_device rd;
  Seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
}

uint64_t Random::Mix(uint64_t a, uint64_t b) {
  // splitmix64's finaliser over the combination.
  uint64_t z = a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t Random::HashText(std::string_view text) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  // Unsigned bytes keep the hash of non-ASCII text the same whether plain char is signed or not.
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

uint64_t Random::StableValue(std::string_view purpose) { return Mix(SeedBase(), HashText(purpose)); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution includes both ends, hence the minus one: Range(0, 6) yields 0 to 5.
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
  // Bits 12 to 15 become 4, the version digit; the next line sets the top two bits of `b` to
  // binary 10, so the fourth group starts with 8, 9, a or b.
  a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", static_cast<uint32_t>(a >> 32),
                     static_cast<uint32_t>((a >> 16) & 0xFFFF), static_cast<uint32_t>(a & 0xFFFF),
                     static_cast<uint32_t>(b >> 48), b & 0xFFFFFFFFFFFFull);
}

}  // namespace engine
