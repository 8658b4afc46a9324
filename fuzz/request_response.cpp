// The envelope of every backend JSON reply ({"code", "message", "data"}), which documents
// that it never throws.
#include <nlohmann/json.hpp>

#include "client/services/request_response.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  solvane::RequestResponse r = solvane::ParseRequestResponse(fuzzing::Text(data, size));
  if (!r.Success) {
    FUZZ_CHECK(!r.Data.has_value(), "a failed reply carries data");
    return 0;
  }
  if (r.Data) {
    for (const auto& [key, text] : *r.Data)
      FUZZ_CHECK(nlohmann::json::accept(text), "data member \"" + key + "\" is not JSON text: " + text);
  }
  return 0;
}
