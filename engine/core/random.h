#pragma once
// The one injectable source of randomness. Seed it in tests for repeatable runs.
#include <cstdint>
#include <random>
#include <string>

namespace engine {

class Random {
 public:
  static void Seed(uint64_t seed);
  static void SeedFromEntropy();
  // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Uniform real in [0, 1).
  static double Value();
  // A fresh random 128-bit key (used to shuffle by sorting on it).
  struct Key128 {
    uint64_t hi = 0, lo = 0;
    auto operator<=>(const Key128&) const = default;
  };
  static Key128 NewKey();
  // A random version-4 UUID text "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
  static std::string NewGuid();
  static std::mt19937_64& Engine();
};

}  // namespace engine
