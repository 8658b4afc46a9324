// "EmojisName": the emoji catalogue of the asset package.
#include "client/story/emoji_manager.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  solvane::EmojisNameConfig config;
  std::string error;
  if (!solvane::ReadJson(fuzzing::Text(data, size), config, error))
    FUZZ_CHECK(!error.empty(), "an unreadable catalogue must say why");
  return 0;
}
