// Reader of "DateConfig".
#include "client/core/json_read.h"
#include "tools/story/date_config.h"

namespace solvane::story {

bool ReadDateConfig(std::string_view text, std::vector<DateEntry>& out, std::string& error, const std::string& name) {
  using namespace json_read;
  try {
    Json j = Parse(text, name);
    if (!j.is_array()) throw Error(name + ": expected a list");
    std::vector<DateEntry> entries;
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string where = At(name, i);
      DateEntry e;
      if (!j[i].is_null()) {
        RequireObject(j[i], where);
        Field(j[i], "Name", e.Name, where);
        Field(j[i], "Profession", e.Profession, where);
        auto bg = j[i].find("DateBg");
        if (bg != j[i].end() && !bg->is_null()) {
          const std::string at = At(where, "DateBg");
          RequireObject(*bg, at);
          static const char* kKeys[3] = {"Date1", "Date2", "Date3"};
          for (int k = 0; k < 3; ++k) Field(*bg, kKeys[k], e.DateBg[k], at);
        }
      }
      entries.push_back(std::move(e));
    }
    out = std::move(entries);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace solvane::story
