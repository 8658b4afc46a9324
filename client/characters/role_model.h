#pragma once
// One character as read from configuration ("RoleConfig" and the "roles" of "GPTRoleConfig").
// The member names are the configuration's JSON keys.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

struct RoleModel {
  int Id = 0;                 // numeric id from the configuration; look-ups never use it
  std::string Name;           // unique key of the character everywhere, also its display name
  std::string Origin;         // IP characters: the title of the work they come from
  std::string Constellation;  // zodiac sign name
  std::string Signature;      // one-line personality text of the matching cards
  std::string Description;    // profile text
  std::string Profession;
  std::vector<std::string> Chapters;  // story chapter addresses; story index k is Chapters[k-1]
  bool IsLimited = false;     // offered only while the server flag Happy is on
  std::string CardAvatar;     // card picture sprite; empty means "avatar_" + Name
  std::string Figure;         // skeletal-animation address; empty: no animated figure
  bool IsIP = false;
  bool IsDangerousIP = false;
  std::string Prompt;         // language-model system prompt; non-empty makes an AI character
  std::string CharSetting;    // version-2 prompt blocks
  std::string ScenarioSetting;
  std::string OpeningCues = "Hello~";
  bool LogContent = false;
  int PromptVersion = 0;      // 1 or 2, set when the prompt is composed at load time
  std::string Speaker;        // voice for reading replies aloud

  bool IsAI() const { return !Prompt.empty(); }
};

// Records are shared: a list that fetched a record keeps it even when a reload of the
// catalogue replaces the record under its name.
using RoleModelPtr = std::shared_ptr<const RoleModel>;

// The text blocks of "GPTRoleConfig" besides its character list.
struct GptPromptTemplates {
  std::string format_prompt;  // tail of a plain prompt; "RoleName" stands for the character
  std::string IPChatPrompt;   // whole template of an IP character's prompt
  std::string GPTRole;        // version-2 blocks, first, second and last
  std::string Unbounded;
  std::string Format;
};

struct GptRoleConfig {
  std::vector<RoleModel> roles;
  GptPromptTemplates templates;
};

// Readers. Each returns false with `error` naming the element and field at fault.
// "RoleConfig": a JSON array of characters.
bool ReadRoleModelList(std::string_view text, std::vector<RoleModel>& out, std::string& error,
                       const std::string& name = "RoleConfig");
// "GPTRoleConfig": an object whose six keys are all required; each is read as text (a nested
// array as its JSON text), and "roles" is then read as a list of characters.
bool ReadGptRoleConfig(std::string_view text, GptRoleConfig& out, std::string& error,
                       const std::string& name = "GPTRoleConfig");

}  // namespace solvane
