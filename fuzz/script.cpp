// Scenario scripts of the automation runner (docs/automation.md).
#include "engine/automation/script.h"
#include "fuzz/fuzz_support.h"

// Parses the input as a script, which must give either commands or an error with its line and
// reason, then walks the commands in order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  const std::string text = fuzzing::Text(data, size);
  engine::automation::ParseResult result = engine::automation::ParseScript(text);
  FUZZ_CHECK(result.script.has_value() != result.error.has_value(), "a script must either parse or fail");
  if (result.error) {
    FUZZ_CHECK(result.error->line >= 1 && !result.error->message.empty(), "a failure must name its line and reason");
    return 0;
  }
  int previous = 0;
  for (const auto& c : result.script->commands) {
    FUZZ_CHECK(c.line > previous, "commands out of line order");
    FUZZ_CHECK(!c.source.empty() && c.source.front() != '#', "a blank or comment line became a command");
    previous = c.line;
  }
  return 0;
}
