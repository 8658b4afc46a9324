// Reader of "RoleVerticalDrawingConfig".
#include <charconv>

#include "client/core/json_read.h"
#include "client/characters/role_vertical_draw.h"

namespace solvane {
namespace {
using namespace json_read;

void ReadDraw(const Json& j, RoleVerticalDraw& d, const std::string& where) {
  RequireObject(j, where);
  Field(j, "RoleName", d.RoleName, where);
  auto dic = j.find("RoleVerticalDrawDic");
  // A character without a dictionary, or with a null one, is accepted and simply gets no pictures.
  if (dic == j.end() || dic->is_null()) return;
  std::string at = At(where, "RoleVerticalDrawDic");
  RequireObject(*dic, at);
  for (auto it = dic->begin(); it != dic->end(); ++it) {
    const std::string& key = it.key();
    int level = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), level);
    // Both tests are needed: "12a" converts to 12 but stops before the end, while a number too
    // large for int sets ec.
    if (ec != std::errc() || end != key.data() + key.size())
      throw Error(At(at, key) + ": the level must be a whole number");
    std::string name;
    Value(it.value(), name, At(at, key));
    // Keys such as "2" and "02" mean the same level, and the one met later replaces the other.
    d.RoleVerticalDrawDic[level] = std::move(name);
  }
}
}  // namespace

// Fills only the dictionaries; the sorted list of each character stays empty until
// SetVerticalDrawingStructList is called.
bool ReadJson(std::string_view text, RoleVerticalDrawingSerialize& out, std::string& error) {
  const std::string name = "RoleVerticalDrawingConfig";
  try {
    Json j = Parse(text, name);
    RequireObject(j, name);
    ListField(j, "AllRoleVerticalDrawingList", out.AllRoleVerticalDrawingList, name, ReadDraw);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace solvane
