#pragma once
// Composes the language-model prompt of an AI character from "GPTRoleConfig" and sets its
// PromptVersion:
//  - IsIP: the IP template with "[rolename]" → Name, "[origin]" → "<<" + Origin + ">>",
//    "[username]" → the player's name; version 1;
//  - CharSetting non-empty: GPTRole, Unbounded, CharSetting, ScenarioSetting and Format
//    joined by line feeds (an empty block keeps its line feeds), then "[rolename]" and
//    "[username]" replaced; version 2;
//  - otherwise: the character's own Prompt followed by format_prompt with "RoleName" → Name;
//    version 1.
#include <string>

#include "client/characters/role_model.h"

namespace solvane {

void ComposeRolePrompt(RoleModel& role, const GptPromptTemplates& templates, const std::string& userName);

}  // namespace solvane
