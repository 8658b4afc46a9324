#pragma once
// The character profile ("RoleUi"): a matched character's face with its online dot, name,
// description and sign, and a grid of the photos the character sent in the story chat plus
// its card picture. Unlocked photos open full-size in the preview; locked ones unlock by
// tapping, free or for their price. The window leads to the unmatch confirmation.
//
// The window is built afresh on every open and destroyed on close. Unlock state lives in the
// chat-record store, shared with the story chat; the window keeps its photo list in step
// with every change stored there while it is open.
#include <cstdint>
#include <string>
#include <vector>

#include "client/characters/role_model.h"
#include "client/core/msg_event_center.h"
#include "client/data/photo_data.h"
#include "client/ui/ui_base.h"
#include "engine/render/texture.h"
#include "engine/task/tasks.h"

namespace solvane {

class Avatar;

class RoleUiCtl : public UiController {
 public:
  static constexpr int kUnlockPrice = 15;  // every paid unlock is recorded at this price
  static constexpr int kMaxPhotos = 50;    // the grid shows at most this many

  // Opens "RoleUi" as a pop-up with [roleName].
  static void Open(const std::string& roleName);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnCloseWindow(bool destroy) override;

  // Back: a story chat open beneath reloads (so it shows unlocks made here); then closes.
  void OnClickClose();
  void OnClickUnMatch();
  // Tapping the preview hides it.
  void OnClickView();
  // Unlock the photo in the preview, free or for 15 gems (the shop opens when the balance
  // is short). A photo already unlocked is left alone and nothing is charged.
  void OnClickFreeUnlock();
  void OnClickUnlock();

  void PhotoViewResponse(const MsgParams& param);

  // The grid's photos: the stored records newest first, then the card picture.
  const std::vector<PhotoData>& Photos() const { return _photos; }
  const std::string& CurrentPhoto() const { return _currentPhoto; }
  const std::string& RoleName() const { return _roleName; }
  bool PreviewShown() const;

 private:
  void BuildPhotoList();
  void FillGrid();
  void UnlockPhoto(const PhotoData& record, bool paid);
  void RefreshPhotoResponse(const MsgParams& param);
  void ShowGemCounter(bool on);
  void SlideGemCounterOut();
  // Fits the description: its box (and the header around it) grows by what the text needs,
  // pushing "Photos" and the grid down, as long as the grid keeps a whole row; the text
  // beyond that scrolls inside the box.
  void FitDescription();
  engine::Task<void> LoadPreview(std::string photoName, uint64_t serial);

  std::string _roleName;
  RoleModelPtr _model;
  engine::Handle<Avatar> _avatar;
  std::vector<PhotoData> _photos;
  std::string _currentPhoto;
  uint64_t _previewSerial = 0;
  MsgSubscriptions _subs;
  // The description's box, the header, "Photos" and the grid as laid out (after the safe
  // areas), so every opening fits from the same start.
  struct DescriptionLayout {
    bool captured = false;
    float boxHeight = 0, headerHeight = 0, labelY = 0, gridSizeY = 0, gridY = 0;
  } _descriptionLayout;
};

}  // namespace solvane
