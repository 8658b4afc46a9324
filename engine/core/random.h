#pragma once
// The one injectable source of randomness. Seed it in tests for repeatable runs.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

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

  // A value fixed for the current seeding and `purpose`, however much of the stream was drawn
  // since: derived from the seed when seeded (the same on every run with that seed), else
  // from the entropy the source was seeded with. Orders that must not change when something
  // is rebuilt later in the run (the card deck) key on it instead of drawing.
  static uint64_t StableValue(std::string_view purpose);
  // Mixes two values into a well-spread 64-bit key (the same inputs give the same key).
  static uint64_t Mix(uint64_t a, uint64_t b);
  // A 64-bit hash of a text, the same on every platform and run.
  static uint64_t HashText(std::string_view text);
};

}  // namespace engine
