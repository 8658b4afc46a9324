/*
 * Shows one photo in a grid cell, blurs it while it is locked, and handles the tap that previews
 * or unlocks it. Init may run many times on one slot, so it resets picture, lock and buttons and
 * starts a load under a new serial. Unlock stores the record and then asks for the preview by
 * message, while unlocks made elsewhere arrive through PhotoUnlockedResponse.
 */
#include "client/characters/ui/role_ui_photo_slot.h"

#include <algorithm>

#include "client/characters/ui/role_ui_ctl.h"
#include "client/core/load_manager.h"
#include "client/core/ui_util.h"
#include "client/data/chatting_record_system.h"
#include "client/services/user_info_manager.h"
#include "client/widgets/window_openers.h"
#include "engine/ui/image.h"

namespace solvane {

namespace {
engine::Image* PhotoImage(engine::Node& slot) {
  engine::Node* n = slot.Find("Photo");
  return n ? n->GetComponent<engine::Image>() : nullptr;
}
}  // namespace

void RoleUiPhotoSlot::Init(const std::string& roleName, const PhotoData& photo) {
  _roleName = roleName;
  _photoData = photo;
  // A reused slot runs Init again, and a second subscription would handle each message twice. A
  // copied slot starts with the flag false, so it subscribes for itself.
  if (!_subscribed) {
    _subs.Add(EMessageSubject::PhotoUnlocked, this, &RoleUiPhotoSlot::PhotoUnlockedResponse);
    _subscribed = true;
  }
  if (!photo.Unlock) {
    UiUtil::SetActive(&node(), "Lock/FreeBtn", photo.Price <= 0);
    UiUtil::SetActive(&node(), "Lock/UnlockBtn", photo.Price > 0);
    UiUtil::SetText(&node(), "Lock/UnlockBtn/PriceText", photo.Price);
  }
  if (engine::Image* image = PhotoImage(node())) {
    image->SetSprite(nullptr);
    // LoadPhoto leaves centred anchors and a fixed size behind; this clears them before the next
    // picture.
    image->node().rect().Stretch();
  }
  ShowLock(!photo.Unlock);
  engine::SpawnBound(Lifetime(), LoadPhoto(photo.PhotoName, ++_serial), "profile photo");
  UiUtil::AddButtonListener(&node(), "", [h = HandleAs<RoleUiPhotoSlot>()] {
    if (RoleUiPhotoSlot* s = h.get()) s->OnClickPhoto();
  });
}

engine::Task<void> RoleUiPhotoSlot::LoadPhoto(std::string photoName, uint64_t serial) {
  engine::TexturePtr picture = co_await LoadManager::Instance().LoadPictureAsync(photoName);
  if (serial != _serial || !picture) co_return;
  engine::Image* image = PhotoImage(node());
  if (!image) co_return;
  image->SetSprite(picture, photoName);
  // Cover the cell keeping the picture's proportions (a tall card picture shows its middle;
  // the frame clips the rest).
  engine::Node& photo = image->node();
  engine::Node* frame = photo.parent();
  if (!frame || picture->width() <= 0 || picture->height() <= 0) co_return;
  engine::Vec2 cell = frame->Size();
  // A 200 x 300 cell and a 400 x 400 picture give max(0.5, 0.75) = 0.75, so the photo becomes 300
  // x 300 and hangs over by 50 on the left and right.
  float s = std::max(cell.x / static_cast<float>(picture->width()), cell.y / static_cast<float>(picture->height()));
  // With both anchors on one point, sizeDelta is the size itself and not a difference from the
  // frame's size.
  photo.rect().anchorMin = photo.rect().anchorMax = {0.5f, 0.5f};
  photo.rect().anchoredPosition = {0, 0};
  photo.rect().sizeDelta = {picture->width() * s, picture->height() * s};
}

void RoleUiPhotoSlot::ShowLock(bool locked) {
  UiUtil::SetActive(&node(), "Lock", locked);
  // A locked photo is only hinted at.
  if (engine::Image* image = PhotoImage(node())) image->material = locked ? engine::Material::Blur : engine::Material::Normal;
}

bool RoleUiPhotoSlot::LockShown() const {
  engine::Node* lock = node().Find("Lock");
  return lock && lock->activeSelf();
}

void RoleUiPhotoSlot::OnClickPhoto() {
  if (_photoData.Unlock) {
    MsgEventCenter::Instance().Send(EMessageSubject::ProfilePhotoView, _photoData);
    return;
  }
  if (_photoData.Price > 0) {
    auto& user = UserInfoManager::Instance();
    if (!user.CheckGem(_photoData.Price)) {
      OpenShopWithBack();
      return;
    }
    user.UseGem(_photoData.Price, true);
  }
  Unlock();
}

void RoleUiPhotoSlot::Unlock() {
  PhotoData record{_photoData.PhotoName, true, _photoData.Price <= 0 ? 0 : RoleUiCtl::kUnlockPrice};
  ChattingRecordSystem::Instance().SetRolePhotoRecord(_roleName, record);
  // Updated before the messages go out, so a tap from here on takes the preview branch and spends
  // nothing.
  _photoData = record;
  auto& bus = MsgEventCenter::Instance();
  bus.Send(EMessageSubject::ProfilePhotoView, record);
  bus.Send(EMessageSubject::RefreshMatchedRoles);
  ShowLock(false);
}

void RoleUiPhotoSlot::PhotoUnlockedResponse(const MsgParams& param) {
  if (!IsActiveAndEnabled()) return;
  auto role = Param<std::string>(param, 0);
  auto record = Param<PhotoData>(param, 1);
  // The message reaches slots of other photos too; only a match in both character and photo name
  // may take over the record.
  if (!role || !record || *role != _roleName || record->PhotoName != _photoData.PhotoName) return;
  _photoData = *record;
  ShowLock(!record->Unlock);
}

}  // namespace solvane
