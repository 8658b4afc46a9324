#pragma once
// The date configuration ("DateConfig" in the package): per scripted character, up to three
// lists of background picture names, one per date chapter. A character's date chapters are
// the chapters of its story whose names contain ".Date", counted 0, 1, 2 in story order.
//
// Loaded once (start-up, or the first time a date needs it) and read-only afterwards.
// Main thread only.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/singleton.h"
#include "client/story/date_config.h"
#include "engine/render/texture.h"
#include "engine/task/tasks.h"

namespace solvane {

class DateManager : public SingletonClass<DateManager> {
 public:
  // Loads "DateConfig" and indexes it by Name (a later entry replaces an earlier one of the
  // same name). A missing or unreadable file is logged and leaves the configuration empty.
  // Runs once; later calls return at once.
  engine::Task<void> LoadDateConfigAsync();
  bool Loaded() const { return _loaded; }

  // The entry, or std::nullopt.
  std::optional<DateData> GetRoleDateData(const std::string& roleName) const;
  // Date1, Date2, Date3 for 0, 1, 2; an empty list for another index; std::nullopt for a
  // character without an entry.
  std::optional<std::vector<std::string>> GetRoleDateDataByIndex(const std::string& roleName, int dateIndex) const;
  // The list of the date chapter `chapterId` (a chapter name): its position among the
  // character's date chapters selects the list. Empty for a character without an entry or a
  // chapter that is not one of its date chapters.
  std::vector<std::string> GetRoleDateDataByIndex(const std::string& roleName, const std::string& chapterId) const;
  // The name at `changeIndex` of that list; "" when the list is shorter.
  std::string GetRoleDateBgName(const std::string& roleName, const std::string& chapterId, int changeIndex) const;
  // The picture of that name from the package; nullptr (logged) when there is none.
  engine::Task<engine::TexturePtr> GetRoleDateBg(std::string roleName, std::string chapterId, int changeIndex);

  // Replaces the configuration (tests).
  void SetConfig(const DateConfig& config);

 private:
  std::map<std::string, DateData> _dates;
  bool _loaded = false;
};

// Position of `chapterName` among the chapters of `chapters` whose names contain ".Date";
// -1 when it is not one of them.
int DateChapterIndex(const std::vector<std::string>& chapters, const std::string& chapterName);

}  // namespace solvane
