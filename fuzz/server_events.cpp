// The body of the server's analytics receiver: a batch of events whose properties are stored
// as JSON text and re-read for the admin listing.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "server/api/json_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  constexpr size_t kMaxEvents = 50;
  auto parsed = server::api::ParseEventBatch(fuzzing::Text(data, size), kMaxEvents);
  if (!parsed.value) {
    FUZZ_CHECK(!parsed.error.empty(), "a refused body must say why");
    return 0;
  }
  const server::EventBatch& batch = *parsed.value;
  FUZZ_CHECK(!batch.device_id.empty() && !batch.batch_id.empty(), "a batch without its ids");
  FUZZ_CHECK(batch.events.size() <= kMaxEvents, "more events than allowed");
  for (const auto& e : batch.events) {
    FUZZ_CHECK(!e.name.empty() && e.name.size() <= 256, "an event name out of bounds");
    FUZZ_CHECK(e.kind == "track" || e.kind == "user_set", "an unknown event kind");
    FUZZ_CHECK(e.time.size() <= 64, "an event time out of bounds");
    FUZZ_CHECK(nlohmann::json::accept(e.properties_json), "stored properties are not JSON: " + e.properties_json);
    FUZZ_CHECK(server::api::CompactJson(e.properties_json) == e.properties_json, "stored properties are not compact");
  }
  return 0;
}
