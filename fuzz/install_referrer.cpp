// The install referrer text the platform reports at first start.
#include "client/services/install_referrer_text.h"
#include "fuzz/fuzz_support.h"

// Parses the input as referrer text and requires that the source, the campaign and the unescaped
// whole are each no longer than the input in bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  const std::string text = fuzzing::Text(data, size);
  solvane::InstallReferrerSource source = solvane::ParseInstallReferrer(text);
  FUZZ_CHECK(source.Source.size() <= text.size() && source.Campaign.size() <= text.size(),
             "a value is longer than the text it came from");
  // An escape such as %41 takes three bytes and yields one.
  FUZZ_CHECK(solvane::UrlUnescape(text).size() <= text.size(), "unescaping made the text longer");
  return 0;
}
