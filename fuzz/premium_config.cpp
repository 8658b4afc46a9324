// "PremiumConfig": the shop settings the start-up version check reads.
#include "client/economy/premium_config.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  solvane::PremiumConfig config;
  std::string error;
  if (!solvane::ReadJson(fuzzing::Text(data, size), config, error))
    FUZZ_CHECK(!error.empty(), "an unreadable configuration must say why");
  return 0;
}
