// The body of the server's login request. A body is either read or answered with HTTP 400 and
// a message; nothing else may come out of it.
#include "fuzz/fuzz_support.h"
#include "server/api/json_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  auto parsed = server::api::ParseLogin(fuzzing::Text(data, size));
  if (!parsed.value) {
    FUZZ_CHECK(!parsed.error.empty(), "a refused body must say why");
    return 0;
  }
  const server::LoginInput& in = *parsed.value;
  FUZZ_CHECK(!in.device_id.empty() && in.device_id.size() <= server::api::kMaxIdLength, "a device id out of bounds");
  FUZZ_CHECK(in.ta_id.size() <= server::api::kMaxIdLength, "a ta id out of bounds");
  FUZZ_CHECK(in.tz_offset >= -12 && in.tz_offset <= 14, "a time-zone offset out of range");
  FUZZ_CHECK(in.claimed_gem >= INT32_MIN && in.claimed_gem <= INT32_MAX, "a gem count out of range");
  FUZZ_CHECK(in.app_version.size() <= 32, "an app version out of bounds");
  return 0;
}
