// Error replies of the backend as the web layer reads them: the status line and, when the
// body is a JSON envelope, its "message". The first line of the input is the status line, the
// rest the body.
#include "engine/net/http_error_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  const std::string text = fuzzing::Text(data, size);
  const size_t nl = text.find('\n');
  const std::string statusLine = text.substr(0, nl);
  const std::string body = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  for (long status : {402L, 500L, 0L, -1L}) {
    std::string shown = engine::HttpErrorText(statusLine, status, body);
    FUZZ_CHECK(!shown.empty(), "an error without text");
    if (!statusLine.empty()) FUZZ_CHECK(shown.rfind(statusLine, 0) == 0, "the text does not start with the status line");
  }
  return 0;
}
