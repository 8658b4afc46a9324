// Reader of "DateConfig": the app's reader, its entries as the tools index them.
#include "tools/story/date_config.h"

#include "client/story/date_config.h"

namespace solvane::story {

bool ReadDateConfig(std::string_view text, std::vector<DateEntry>& out, std::string& error, const std::string& name) {
  DateConfig config;
  if (!ReadJson(text, config, error, name)) return false;
  std::vector<DateEntry> entries;
  entries.reserve(config.entries.size());
  for (auto& d : config.entries) {
    entries.push_back({std::move(d.Name), std::move(d.Profession),
                       {std::move(d.DateBg.Date1), std::move(d.DateBg.Date2), std::move(d.DateBg.Date3)}});
  }
  out = std::move(entries);
  return true;
}

}  // namespace solvane::story
