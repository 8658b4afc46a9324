#pragma once
// Helpers shared by the fuzz targets (each target is one file defining
// LLVMFuzzerTestOneInput; see docs/fuzzing.md).
//
// FUZZ_CHECK states a property every input must keep (a document that reads must read back
// after a save, say). A broken property prints what broke and aborts, which libFuzzer and the
// corpus-replay program both report as a failure of the input at hand.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace fuzzing {

// Once per process: the log keeps formatting every line (so formatting runs on fuzzed text)
// but prints nothing, unless SOLVANE_FUZZ_LOG is set in the environment.
inline void Setup() {
  static const bool done = [] {
    engine::Log::SetLevel(engine::LogLevel::Debug);
    engine::Log::SetStderr(std::getenv("SOLVANE_FUZZ_LOG") != nullptr);
    return true;
  }();
  (void)done;
}

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

[[noreturn]] inline void Fail(const char* file, int line, const char* condition, const std::string& why) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n  %s\n", file, line, condition, why.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzzing

#define FUZZ_CHECK(condition, why)                                     \
  do {                                                                 \
    if (!(condition)) ::fuzzing::Fail(__FILE__, __LINE__, #condition, (why)); \
  } while (false)
