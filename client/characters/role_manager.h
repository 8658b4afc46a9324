#pragma once
// The catalogue of every character and their contact state.
//
// Owns: the role dictionary (filled by LoadAllRoleModelsAsync), the card-picture cache (by
// sprite name, never emptied) and, from Init on, refers to the user document's RoleContacts
// map itself, so every contact change is stored with the next save of the user data.
// Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/characters/role_dictionary.h"
#include "client/characters/role_model.h"
#include "client/core/singleton.h"
#include "client/data/user_local_data.h"
#include "engine/render/texture.h"
#include "engine/task/tasks.h"

namespace engine {
class SkeletonData;
}

namespace solvane {

class RoleManager : public SingletonClass<RoleManager> {
 public:
  // Reads "RoleConfig", then "GPTRoleConfig", composing every AI character's prompt with the
  // player's current name. A record whose name is already present replaces it in place.
  // A missing file or one that is not the expected JSON throws (std::runtime_error naming the
  // file and field): start-up stops on it. Records stored before the failure stay.
  engine::Task<void> LoadAllRoleModelsAsync();

  const RoleDictionary& RoleModels() const { return _roleModels; }
  // The record, or nullptr when no character has that name.
  RoleModelPtr GetRoleModel(const std::string& roleName) const { return _roleModels.Get(roleName); }
  // Chapters[storyIndex - 1]; throws std::out_of_range for an unknown name or an index
  // outside 1..Count.
  const std::string& GetRoleChapterName(const std::string& roleName, int storyIndex) const;
  // The Chapters list itself; throws std::out_of_range for an unknown name.
  const std::vector<std::string>& GetRoleChapterNames(const std::string& roleName) const;
  // CardAvatar, or "avatar_" + roleName when it is empty (also for an unknown name).
  std::string FormatRoleAvatarSprite(const std::string& roleName) const;
  // The card picture from the cache, or loaded from the package and cached under its sprite
  // name. nullptr when it cannot be loaded (the next request tries again).
  engine::Task<engine::TexturePtr> GetRoleCardImage(std::string roleName);
  // The skeletal-animation data at the character's Figure address (not cached), with its
  // pictures loaded from the package. nullptr (logged) when the character has no figure or
  // the data cannot be read.
  engine::Task<std::shared_ptr<engine::SkeletonData>> GetRoleFigure(std::string roleName);

  // Adopts the user document's contacts and restores the offline characters: a return time
  // in the past puts the character online at once (no event), a future one gets a countdown.
  void Init() override;
  // The contact record (owned by the contact map); nullptr for an empty name. A name without
  // a record gets a new one (online) that is stored and returned.
  RoleContactData* GetRoleContact(const std::string& roleName);
  // Stores a copy of `contact` under its RoleName, replacing any earlier record.
  void SaveContact(const RoleContactData& contact);
  // Counts down to the contact's NextOnlineTime under the timer tag RoleName + "OnLine"; when
  // it ends the character is online again and OnLine is published with the name. A time that
  // cannot be read ends the countdown at once.
  void WaitRoleOnLine(const RoleContactData& contact);
  // Adds favor: nothing for favorValue <= 0 or a character without a contact record. A sum of
  // 100 or more publishes FavorFull [fromMate, sum - 100, roleName], keeps the remainder and
  // makes one more gem gift due (FavorGiftsDue), whether or not a chat shows it; otherwise
  // FavorUp [fromMate, sum, roleName]. The event goes out before the value is stored; the
  // user data is then saved.
  void ProveFavor(const std::string& roleName, int favorValue, bool fromMate);
  // Gem gifts of full favor gauges not collected yet (0 for an unknown character).
  int FavorGiftsDue(const std::string& roleName) const;
  // Takes one due gift: false when none is due. Only the memory changes: the caller pays the
  // gift at once, and the payment's save stores both together.
  bool TakeFavorGift(const std::string& roleName);

  const std::map<std::string, RoleContactData>& Contacts() const { return *_contacts; }

 private:
  std::map<std::string, RoleContactData>& ContactMap() { return *_contacts; }

  RoleDictionary _roleModels;
  std::map<std::string, engine::TexturePtr> _cardImages;
  std::map<std::string, RoleContactData> _ownContacts;  // used until Init adopts the user's
  std::map<std::string, RoleContactData>* _contacts = &_ownContacts;
};

}  // namespace solvane
