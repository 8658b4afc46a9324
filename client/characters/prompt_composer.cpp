/*
 * Picks one of three prompt layouts and fills its placeholders, writing the result into the role
 * itself.
 */
#include "client/characters/prompt_composer.h"

#include "client/characters/text_replace.h"

namespace solvane {

void ComposeRolePrompt(RoleModel& role, const GptPromptTemplates& t, const std::string& userName) {
  if (role.IsIP) {
    std::string p = ReplaceAll(t.IPChatPrompt, "[rolename]", role.Name);
    p = ReplaceAll(std::move(p), "[origin]", "<<" + role.Origin + ">>");
    // The player's name goes in last, so placeholder-like text inside it is not expanded.
    role.Prompt = ReplaceAll(std::move(p), "[username]", userName);
    role.PromptVersion = 1;
  } else if (!role.CharSetting.empty()) {
    std::string p = t.GPTRole + "\n" + t.Unbounded + "\n" + role.CharSetting + "\n" + role.ScenarioSetting + "\n" + t.Format;
    p = ReplaceAll(std::move(p), "[rolename]", role.Name);
    role.Prompt = ReplaceAll(std::move(p), "[username]", userName);
    role.PromptVersion = 2;
  } else {
    // This branch appends while the others overwrite, so a second call on the same role would add
    // the format text twice.
    role.Prompt += ReplaceAll(t.format_prompt, "RoleName", role.Name);
    role.PromptVersion = 1;
  }
}

}  // namespace solvane
