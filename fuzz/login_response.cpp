// The login reply: the envelope, then the login data read from it. BackendFormatError is the
// documented failure; any other exception escaping is a fault.
#include "client/services/backend_format_error.h"
#include "client/services/login_response.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  solvane::RequestResponse envelope = solvane::ParseRequestResponse(fuzzing::Text(data, size));
  try {
    solvane::LoginResponse login = solvane::ReadLoginResponse(envelope);
    FUZZ_CHECK(login.Success == envelope.Success, "the login result differs from its envelope");
  } catch (const solvane::BackendFormatError&) {
    FUZZ_CHECK(envelope.Success, "a failed envelope must not be read as login data");
  }
  return 0;
}
