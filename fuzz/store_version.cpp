// The store lookup reply of the start-up version check, and the comparison of the version it
// publishes with the running one.
#include "client/startup/version_check.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  std::string error;
  const std::string version = solvane::ReadStoreVersion(fuzzing::Text(data, size), &error);
  if (version.empty()) return 0;
  const int newer = solvane::CompareVersions("1.3.1", version);
  FUZZ_CHECK(newer >= -1 && newer <= 1, "a comparison outside -1..1");
  FUZZ_CHECK(solvane::CompareVersions(version, "1.3.1") == -newer, "the comparison is not symmetric");
  FUZZ_CHECK(solvane::CompareVersions(version, version) == 0, "a version differs from itself");
  return 0;
}
