/*
 * Turns a character, a chapter and a running change number into a background picture. The
 * chapter's place among the character's date chapters picks one of three lists, the change number
 * picks a name in it, and the loader fetches that picture. The synchronous lookups read only what
 * is already indexed, so the configuration has to be loaded before them; the picture coroutine
 * sees to that itself.
 */
#include "client/story/ui/date_manager.h"

#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"

namespace solvane {

// Chapters without ".Date" are passed over uncounted. With "One", "One.Date", "Two", "Two.Date",
// the name "Two.Date" gives 1 and "Two" gives -1.
int DateChapterIndex(const std::vector<std::string>& chapters, const std::string& chapterName) {
  int dateIndex = 0;
  for (const std::string& c : chapters) {
    if (c.find(".Date") == std::string::npos) continue;
    if (c == chapterName) return dateIndex;
    ++dateIndex;
  }
  return -1;
}

engine::Task<void> DateManager::LoadDateConfigAsync() {
  // `_loaded` turns true only after the wait, so two early callers can both get past this test;
  // the second test keeps whichever configuration arrived first.
  if (_loaded) co_return;
  DateConfig config = co_await LoadManager::Instance().LoadDataModelFromJson<DateConfig>("DateConfig");
  if (_loaded) co_return;  // another load finished meanwhile
  SetConfig(config);
}

void DateManager::SetConfig(const DateConfig& config) {
  _dates.clear();
  for (const DateData& d : config.entries) _dates[d.Name] = d;
  // Set even when there are no entries, so an empty configuration also counts as loaded and is not
  // requested again.
  _loaded = true;
}

std::optional<DateData> DateManager::GetRoleDateData(const std::string& roleName) const {
  auto it = _dates.find(roleName);
  if (it == _dates.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<std::string>> DateManager::GetRoleDateDataByIndex(const std::string& roleName,
                                                                            int dateIndex) const {
  auto it = _dates.find(roleName);
  if (it == _dates.end()) return std::nullopt;
  const DateBgData& bg = it->second.DateBg;
  switch (dateIndex) {
    case 0: return bg.Date1;
    case 1: return bg.Date2;
    case 2: return bg.Date3;
    default: return std::vector<std::string>{};
  }
}

std::vector<std::string> DateManager::GetRoleDateDataByIndex(const std::string& roleName,
                                                             const std::string& chapterId) const {
  RoleModelPtr role = RoleManager::Instance().GetRoleModel(roleName);
  if (!role) return {};
  int index = DateChapterIndex(role->Chapters, chapterId);
  if (index < 0) return {};
  // The index picks the integer overload; value_or turns a character without an entry into an
  // empty list.
  return GetRoleDateDataByIndex(roleName, index).value_or(std::vector<std::string>{});
}

std::string DateManager::GetRoleDateBgName(const std::string& roleName, const std::string& chapterId,
                                           int changeIndex) const {
  std::vector<std::string> list = GetRoleDateDataByIndex(roleName, chapterId);
  // The range is tested while the index is still signed; a negative one cast to size_t would
  // become huge.
  if (changeIndex < 0 || changeIndex >= static_cast<int>(list.size())) return "";
  return list[static_cast<size_t>(changeIndex)];
}

engine::Task<engine::TexturePtr> DateManager::GetRoleDateBg(std::string roleName, std::string chapterId, int changeIndex) {
  co_await LoadDateConfigAsync();
  std::string name = GetRoleDateBgName(roleName, chapterId, changeIndex);
  if (name.empty()) {
    DebugUtil::LogError(fmt::format("no date background {} for {} in {}", changeIndex, roleName, chapterId));
    co_return nullptr;
  }
  engine::TexturePtr picture = co_await LoadManager::Instance().LoadPictureAsync(name);
  co_return picture;
}

}  // namespace solvane
