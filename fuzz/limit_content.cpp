// "limitcontent.json" of the content server, and the stored copy the app keeps of it. The
// file's reader fails only with BackendFormatError; what it reads must survive the store.
#include "client/services/backend_format_error.h"
#include "client/services/limit_content.h"
#include "fuzz/fuzz_support.h"

namespace {

bool Same(const solvane::LimitContent& a, const solvane::LimitContent& b) {
  return a.Name == b.Name && a.Contents == b.Contents && a.Replace == b.Replace && a.ReplacePremium == b.ReplacePremium;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  const std::string text = fuzzing::Text(data, size);
  try {
    solvane::LimitContent content = solvane::ReadLimitContent(text);
    FUZZ_CHECK(content.Contents.has_value() && content.ReplacePremium.has_value(), "a read file lacks a member");
    for (const auto& word : *content.Contents) FUZZ_CHECK(!word.empty(), "an empty word refuses every reply");
    std::string error;
    auto stored = solvane::LimitContentFromJson(solvane::LimitContentToJson(content), &error);
    FUZZ_CHECK(stored.has_value(), "the stored copy does not read back: " + error);
    FUZZ_CHECK(Same(*stored, content), "the stored copy reads back different");
  } catch (const solvane::BackendFormatError&) {
  }
  std::string error;
  if (!solvane::LimitContentFromJson(text, &error)) FUZZ_CHECK(!error.empty(), "an unreadable stored copy must say why");
  return 0;
}
