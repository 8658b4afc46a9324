#pragma once
// "DateConfig" in the package: per scripted character, up to three lists of background
// picture names, one per date chapter. Read by the app's date window and by the story tools.
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

struct DateBgData {
  std::vector<std::string> Date1;  // backgrounds of the first date chapter
  std::vector<std::string> Date2;
  std::vector<std::string> Date3;
};

struct DateData {
  std::string Name;        // the character (the key)
  std::string Profession;  // carried
  DateBgData DateBg;
};

// "DateConfig": a JSON list of DateData. Missing members keep their defaults; a member of
// the wrong type fails with `error` naming the entry and field
// ("DateConfig[2].DateBg.Date1: expected a list"); `name` starts those places.
struct DateConfig {
  std::vector<DateData> entries;
};
bool ReadJson(std::string_view text, DateConfig& out, std::string& error, const std::string& name = "DateConfig");

}  // namespace solvane
