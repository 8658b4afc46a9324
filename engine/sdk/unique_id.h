#pragma once
// Identifiers that must never repeat across runs or installations (device ids, batch and
// report ids). They come from the operating system's entropy source, not from the app's
// seedable random source, so a seeded test or scenario run still makes fresh ids.
#include <string>

namespace engine {

// A random 128-bit id as 32 lower-case hex digits.
std::string NewUniqueId128();

}  // namespace engine
