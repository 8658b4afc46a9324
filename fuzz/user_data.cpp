// The player's stored document (ParseUserLocalData): read at every start from the data folder,
// where damage or a hand edit can leave anything.
#include "client/data/user_local_data.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  std::string error;
  auto doc = solvane::ParseUserLocalData(fuzzing::Text(data, size), &error);
  if (!doc) {
    FUZZ_CHECK(!error.empty(), "an unreadable document must say why");
    return 0;
  }
  FUZZ_CHECK(doc->CurrencyData.Gem >= 0, "the gem balance is never negative");
  // Whatever reads must survive the next save and start unchanged.
  const std::string saved = solvane::SerializeUserLocalData(*doc);
  auto again = solvane::ParseUserLocalData(saved, &error);
  FUZZ_CHECK(again.has_value(), "a saved document does not read back: " + error);
  FUZZ_CHECK(solvane::SerializeUserLocalData(*again) == saved, "a save and a read changed the document");
  return 0;
}
