#pragma once
// "DateConfig": per scripted character, the background lists of its first, second and third
// date chapter. The app's date window reads the same file; the tools need only the lists.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace solvane::story {

struct DateEntry {
  std::string Name;
  std::string Profession;
  std::array<std::vector<std::string>, 3> DateBg;  // Date1, Date2, Date3
};

// Reads the list. Missing members keep their defaults; a member of the wrong type fails with
// `error` naming the element and field ("DateConfig[2].DateBg.Date1: expected a list").
bool ReadDateConfig(std::string_view text, std::vector<DateEntry>& out, std::string& error,
                    const std::string& name = "DateConfig");

// The character's date chapters in story order: the chapters whose name contains ".Date".
inline std::vector<std::string> DateChapters(const std::vector<std::string>& chapters) {
  std::vector<std::string> dates;
  for (const auto& c : chapters)
    if (c.find(".Date") != std::string::npos) dates.push_back(c);
  return dates;
}

}  // namespace solvane::story
