// Readers of the two character configuration files.
#include "client/core/json_read.h"
#include "client/characters/role_model.h"

namespace solvane {
namespace {
using namespace json_read;

// Fills one record key by key; `where` is the path of the element and is handed to each read so
// that an error can name its place.
void ReadRole(const Json& j, RoleModel& r, const std::string& where) {
  RequireObject(j, where);
  Field(j, "Id", r.Id, where);
  Field(j, "Name", r.Name, where);
  Field(j, "Origin", r.Origin, where);
  Field(j, "Constellation", r.Constellation, where);
  Field(j, "Signature", r.Signature, where);
  Field(j, "Description", r.Description, where);
  Field(j, "Profession", r.Profession, where);
  Field(j, "Chapters", r.Chapters, where);
  Field(j, "IsLimited", r.IsLimited, where);
  Field(j, "CardAvatar", r.CardAvatar, where);
  Field(j, "Figure", r.Figure, where);
  Field(j, "IsIP", r.IsIP, where);
  Field(j, "IsDangerousIP", r.IsDangerousIP, where);
  Field(j, "Prompt", r.Prompt, where);
  Field(j, "CharSetting", r.CharSetting, where);
  Field(j, "ScenarioSetting", r.ScenarioSetting, where);
  Field(j, "OpeningCues", r.OpeningCues, where);
  Field(j, "LogContent", r.LogContent, where);
  Field(j, "PromptVersion", r.PromptVersion, where);
  Field(j, "Speaker", r.Speaker, where);
}

void ReadRoles(const Json& j, std::vector<RoleModel>& out, const std::string& where) {
  // Checked before the clear, so input that is not a list leaves the caller's vector as it was.
  if (!j.is_array()) throw Error(where + ": expected a list of characters");
  out.clear();
  out.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    // A new record for each element keeps values of one character from carrying over into the
    // next.
    RoleModel r;
    ReadRole(j[i], r, At(where, i));
    out.push_back(std::move(r));
  }
}

// A required key read as text: strings as they are, anything else as its JSON text.
std::string RequiredText(const Json& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end()) throw Error(At(where, key) + ": missing");
  // Strings are returned raw, because dump() would add quotes and escapes. A JSON null is not a
  // string and comes back as the text null.
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}
}  // namespace

// Exceptions from parsing and reading end here as false plus a message. After a failure `out` can
// still hold the characters read before the faulty one, so use it only on true.
bool ReadRoleModelList(std::string_view text, std::vector<RoleModel>& out, std::string& error, const std::string& name) {
  try {
    ReadRoles(Parse(text, name), out, name);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

bool ReadGptRoleConfig(std::string_view text, GptRoleConfig& out, std::string& error, const std::string& name) {
  try {
    Json j = Parse(text, name);
    RequireObject(j, name);
    // Going through text lets "roles" be either a real array or a string that contains one; both
    // are parsed again below.
    std::string roles = RequiredText(j, "roles", name);
    out.templates.format_prompt = RequiredText(j, "format_prompt", name);
    out.templates.IPChatPrompt = RequiredText(j, "IPChatPrompt", name);
    out.templates.GPTRole = RequiredText(j, "GPTRole", name);
    out.templates.Unbounded = RequiredText(j, "Unbounded", name);
    out.templates.Format = RequiredText(j, "Format", name);
    // Read last, so a missing template fails before any character is read. The extended name makes
    // errors point below GPTRoleConfig.roles.
    ReadRoles(Parse(roles, name + ".roles"), out.roles, name + ".roles");
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace solvane
