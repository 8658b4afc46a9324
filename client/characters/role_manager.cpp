/*
 * Holds the characters and the player's standing with them. LoadAllRoleModelsAsync fills the
 * character table from two configs, and the getters take chapter names, card images and figures
 * from it. Contacts live in the user data; Init sets the pointer that FavorGiftsDue reads through,
 * so it has to run first, and it also brings back characters whose offline time has passed and
 * sets timers for the others. ProveFavor adds favor and counts a gift when the sum reaches 100,
 * and TakeFavorGift uses one up.
 */
#include "client/characters/role_manager.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "client/characters/prompt_composer.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/timer_manager.h"
#include "client/core/util.h"
#include "client/data/user_data_manager.h"
#include "engine/skeleton/skeleton_loader.h"

namespace solvane {

namespace {
constexpr const char* kRoleConfig = "RoleConfig";
constexpr const char* kGptRoleConfig = "GPTRoleConfig";

// Seconds from now to a stored local time; std::nullopt when the text cannot be read.
std::optional<double> SecondsUntil(const std::string& localTime) {
  auto when = Util::ParseLocalTime(localTime);
  if (!when) return std::nullopt;
  // The stored time is local while the clock is read in UTC, so it becomes an instant first; a
  // time still ahead gives a positive result.
  auto instant = engine::WallClock::FromLocal(*when);
  return std::chrono::duration<double>(instant - engine::WallClock::UtcNow()).count();
}
}  // namespace

engine::Task<void> RoleManager::LoadAllRoleModelsAsync() {
  auto& loader = LoadManager::Instance();
  std::optional<std::string> roleText = co_await loader.LoadTextAsync(kRoleConfig);
  if (!roleText) throw std::runtime_error("RoleConfig: not found in the content package");
  std::vector<RoleModel> roles;
  std::string error;
  if (!ReadRoleModelList(*roleText, roles, error, kRoleConfig)) throw std::runtime_error(error);
  for (auto& r : roles) {
    // Lookups go by name, so a nameless record could not be found; it is logged and the rest still
    // load, whereas a missing or unreadable config stops the loading with an exception.
    if (r.Name.empty()) {
      DebugUtil::LogError(fmt::format("RoleConfig: a character (Id {}) has no Name and is left out", r.Id));
      continue;
    }
    _roleModels.Set(std::make_shared<const RoleModel>(std::move(r)));
  }

  std::optional<std::string> gptText = co_await loader.LoadTextAsync(kGptRoleConfig);
  if (!gptText) throw std::runtime_error("GPTRoleConfig: not found in the content package");
  GptRoleConfig gpt;
  if (!ReadGptRoleConfig(*gptText, gpt, error, kGptRoleConfig)) throw std::runtime_error(error);
  const std::string userName = UserDataManager::LocalData().BasicData.UserName;
  for (auto& r : gpt.roles) {
    if (r.Name.empty()) {
      DebugUtil::LogError(fmt::format("GPTRoleConfig: a character (Id {}) has no Name and is left out", r.Id));
      continue;
    }
    // The prompt has to be composed before the record becomes const and shared. It receives the
    // player's name as it was at loading.
    ComposeRolePrompt(r, gpt.templates, userName);
    _roleModels.Set(std::make_shared<const RoleModel>(std::move(r)));
  }
}

const std::string& RoleManager::GetRoleChapterName(const std::string& roleName, int storyIndex) const {
  const auto& chapters = GetRoleChapterNames(roleName);
  // Chapters count from 1: with three chapters, 1 gives the first element and 3 the last, while 0
  // and 4 throw.
  if (storyIndex < 1 || storyIndex > static_cast<int>(chapters.size()))
    throw std::out_of_range(fmt::format("{} has no chapter {} (it has {})", roleName, storyIndex, chapters.size()));
  return chapters[storyIndex - 1];
}

const std::vector<std::string>& RoleManager::GetRoleChapterNames(const std::string& roleName) const {
  RoleModelPtr role = GetRoleModel(roleName);
  if (!role) throw std::out_of_range("no character named '" + roleName + "'");
  return role->Chapters;
}

std::string RoleManager::FormatRoleAvatarSprite(const std::string& roleName) const {
  RoleModelPtr role = GetRoleModel(roleName);
  if (role && !role->CardAvatar.empty()) return role->CardAvatar;
  return "avatar_" + roleName;
}

engine::Task<engine::TexturePtr> RoleManager::GetRoleCardImage(std::string roleName) {
  std::string sprite = FormatRoleAvatarSprite(roleName);
  // The cache goes by picture name, so characters with the same CardAvatar share one texture. A
  // failed load is not stored and is tried again on the next call.
  if (auto it = _cardImages.find(sprite); it != _cardImages.end()) co_return it->second;
  engine::TexturePtr image = co_await LoadManager::Instance().LoadPictureAsync(sprite);
  if (image) _cardImages[sprite] = image;
  co_return image;
}

engine::Task<std::shared_ptr<engine::SkeletonData>> RoleManager::GetRoleFigure(std::string roleName) {
  RoleModelPtr role = GetRoleModel(roleName);
  if (!role || role->Figure.empty()) {
    DebugUtil::LogError(roleName + " has no figure");
    co_return nullptr;
  }
  auto& loader = LoadManager::Instance();
  std::optional<std::string> text = co_await loader.LoadTextAsync(role->Figure);
  if (!text) co_return nullptr;
  std::shared_ptr<engine::SkeletonData> data = engine::LoadSkeletonText(*text, role->Figure);
  if (!data) co_return nullptr;
  std::map<std::string, engine::TexturePtr> pictures;
  for (const auto& attachment : data->attachments) {
    // Attachments may share a picture, so each name is loaded once. A failed load is entered as
    // null too, which keeps it from being tried again for the next attachment.
    if (attachment.image.empty() || pictures.count(attachment.image)) continue;
    engine::TexturePtr picture = co_await loader.LoadPictureAsync(attachment.image);
    pictures[attachment.image] = picture;
  }
  // The resolver owns the picture map, so it keeps working after this coroutine has ended.
  data->SetTextureResolver([pictures = std::move(pictures)](const std::string& image) -> engine::TexturePtr {
    auto it = pictures.find(image);
    return it == pictures.end() ? nullptr : it->second;
  });
  co_return data;
}

void RoleManager::Init() {
  _contacts = &UserDataManager::LocalData().RoleData.RoleContacts;
  for (auto& [name, contact] : ContactMap()) {
    if (contact.Online) continue;
    std::optional<double> remaining = SecondsUntil(contact.NextOnlineTime);
    if (!remaining) {
      // Without a readable return time no countdown could ever bring the character back, so
      // it comes back now rather than staying offline for good.
      DebugUtil::LogError("用户" + name + "无离线信息");
      contact.Online = true;
      continue;
    }
    if (*remaining <= 0) {
      DebugUtil::Log("离线用户" + name + "已上线");
      contact.Online = true;
    } else {
      WaitRoleOnLine(contact);
    }
  }
}

// Asking for an unknown name creates an online contact, so this is no test for existence;
// ProveFavor and the gift methods search with find instead. Only an empty name gives nullptr.
RoleContactData* RoleManager::GetRoleContact(const std::string& roleName) {
  if (roleName.empty()) return nullptr;
  auto [it, added] = ContactMap().try_emplace(roleName);
  if (added) {
    it->second.RoleName = roleName;
    it->second.Online = true;
  }
  return &it->second;
}

void RoleManager::SaveContact(const RoleContactData& contact) {
  RoleContactData copy = contact;  // `contact` may be the stored record itself
  ContactMap()[copy.RoleName] = std::move(copy);
}

void RoleManager::WaitRoleOnLine(const RoleContactData& contact) {
  const std::string name = contact.RoleName;
  double remaining = SecondsUntil(contact.NextOnlineTime).value_or(-1);
  // Fractions are cut off, so 90.7 seconds become 90.
  float seconds = static_cast<float>(std::trunc(remaining));
  TimerManager::Instance().ResisterTimerEvent(
      name + "OnLine", seconds, nullptr,
      [name](float) {
        // The record is looked up again by the copied name, because the contact passed in may be
        // gone when the timer fires.
        auto& roles = RoleManager::Instance();
        RoleContactData* c = roles.GetRoleContact(name);
        if (!c) return;
        c->Online = true;
        roles.SaveContact(*c);
        MsgEventCenter::Instance().Send(EMessageSubject::OnLine, std::any(name));
      },
      1, true, 1);
}

void RoleManager::ProveFavor(const std::string& roleName, int favorValue, bool fromMate) {
  if (favorValue <= 0) return;
  auto it = ContactMap().find(roleName);
  if (it == ContactMap().end()) return;
  RoleContactData contact = it->second;
  int sum = contact.Favor + favorValue;
  DebugUtil::Log(fmt::format("Favor:{}+{}={}", contact.Favor, favorValue, sum));
  // A gain that reaches 100 carries the rest over: 95 + 10 = 105 leaves 5 and one more gift due,
  // while 60 + 10 = 70 only raises the favor.
  const bool full = sum >= 100;
  contact.Favor = full ? sum - 100 : sum;
  // The message goes out before the new value is stored, so a listener should take the favor from
  // the message rather than from the contact.
  MsgEventCenter::Instance().Send(full ? EMessageSubject::FavorFull : EMessageSubject::FavorUp,
                                  MsgParams{fromMate, contact.Favor, roleName});
  // A listener may have changed the contact meanwhile; only the favor and the gift are ours
  // to write.
  if (RoleContactData* stored = GetRoleContact(roleName)) {
    RoleContactData updated = *stored;
    updated.Favor = contact.Favor;
    if (full) updated.FavorGiftsDue += 1;
    SaveContact(updated);
  }
  UserDataManager::ForceStorageSave();
}

int RoleManager::FavorGiftsDue(const std::string& roleName) const {
  auto it = _contacts->find(roleName);
  return it == _contacts->end() ? 0 : it->second.FavorGiftsDue;
}

bool RoleManager::TakeFavorGift(const std::string& roleName) {
  auto it = ContactMap().find(roleName);
  // Refusing at 0 keeps the count from going negative.
  if (it == ContactMap().end() || it->second.FavorGiftsDue <= 0) return false;
  it->second.FavorGiftsDue -= 1;
  return true;
}

}  // namespace solvane
