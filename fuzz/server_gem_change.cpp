// The body of the server's gem update request.
#include "fuzz/fuzz_support.h"
#include "server/api/json_codec.h"

// Parses the input as a gem change; a refusal must carry an error text, and an accepted body must
// keep its ids, amount and update type within bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  auto parsed = server::api::ParseGemChange(fuzzing::Text(data, size));
  if (!parsed.value) {
    FUZZ_CHECK(!parsed.error.empty(), "a refused body must say why");
    return 0;
  }
  const server::GemChangeInput& in = *parsed.value;
  FUZZ_CHECK(!in.device_id.empty() && in.device_id.size() <= server::api::kMaxIdLength, "a device id out of bounds");
  // Unlike the device id, the report id may be empty.
  FUZZ_CHECK(in.report_id.size() <= server::api::kMaxIdLength, "a report id out of bounds");
  FUZZ_CHECK(in.delta >= INT32_MIN && in.delta <= INT32_MAX, "a gem change out of range");
  FUZZ_CHECK(in.update_type >= 0 && in.update_type <= 2, "an update type out of range");
  return 0;
}
