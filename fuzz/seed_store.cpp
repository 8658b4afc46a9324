// "SeedStore": the price steps of the seeds screen, and their recovery durations as the
// screen reads them.
#include "client/characters/seed_store.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  solvane::SeedRestoreModel model;
  std::string error;
  if (!solvane::ReadJson(fuzzing::Text(data, size), model, error)) {
    FUZZ_CHECK(!error.empty(), "an unreadable configuration must say why");
    return 0;
  }
  for (const auto& step : model.ProfilesWithPrices) {
    int seconds = step.RecoverSeconds();
    if (step.RecoverDuration.empty()) {
      FUZZ_CHECK(seconds == -1, "an empty duration reads as -1");
    } else if (step.RecoverDuration.find('-') == std::string::npos) {
      FUZZ_CHECK(seconds >= 0, "duration '" + step.RecoverDuration + "' without a minus sign reads negative");
    }
  }
  return 0;
}
