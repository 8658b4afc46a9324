// "GPTRoleConfig": the AI characters and prompt templates of the asset package, then the
// prompts composed from them at load time.
#include "client/characters/prompt_composer.h"
#include "client/characters/role_model.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  solvane::GptRoleConfig config;
  std::string error;
  if (!solvane::ReadGptRoleConfig(fuzzing::Text(data, size), config, error)) {
    FUZZ_CHECK(!error.empty(), "an unreadable configuration must say why");
    return 0;
  }
  for (auto& role : config.roles) {
    solvane::ComposeRolePrompt(role, config.templates, "[username] Player");
    FUZZ_CHECK(role.PromptVersion == 1 || role.PromptVersion == 2, "a composed prompt has no version");
  }
  return 0;
}
