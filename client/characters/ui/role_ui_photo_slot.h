#pragma once
// One photo of the character profile's grid ("PhotoSlot"): the picture ("Photo") and, while
// the photo is locked, its lock ("Lock") with "FreeBtn" for a free photo or "UnlockBtn" for
// a priced one. Tapping opens an unlocked photo in the preview, or unlocks a locked one —
// spending its price first when it has one (the shop opens when the balance is short).
//
// While it exists the slot listens to PhotoUnlocked [roleName, PhotoData] so an unlock made
// elsewhere (the story chat) takes its lock away. Grid items are recycled: Init sets every
// field again.
#include <cstdint>
#include <string>

#include "client/core/msg_event_center.h"
#include "client/data/photo_data.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/task/tasks.h"

namespace solvane {

class RoleUiPhotoSlot : public engine::Clonable<RoleUiPhotoSlot> {
 public:
  std::string TypeName() const override { return "RoleUiPhotoSlot"; }

  RoleUiPhotoSlot() = default;
  RoleUiPhotoSlot(const RoleUiPhotoSlot& o)
      : engine::Clonable<RoleUiPhotoSlot>(o), _roleName(o._roleName), _photoData(o._photoData) {}

  void Init(const std::string& roleName, const PhotoData& photo);
  void OnClickPhoto();
  // Records the photo as unlocked (price 0 when it was free, else 15), previews it,
  // publishes RefreshMatchedRoles (photo badges) and takes the lock away.
  void Unlock();
  void PhotoUnlockedResponse(const MsgParams& param);

  const PhotoData& Data() const { return _photoData; }
  const std::string& RoleName() const { return _roleName; }
  bool LockShown() const;

 protected:
  void OnDestroy() override { _subs.RemoveAll(); }

 private:
  void ShowLock(bool locked);
  engine::Task<void> LoadPhoto(std::string photoName, uint64_t serial);

  std::string _roleName;
  PhotoData _photoData;
  uint64_t _serial = 0;
  bool _subscribed = false;
  MsgSubscriptions _subs;
};

}  // namespace solvane
