#pragma once
// The offline pop-up ("OffLineUi"): "<name> is offline", with up to three other matched
// characters who are online to chat with meanwhile (picked at random), or a way to the seeds
// screen when nobody is online. Any character coming back online closes it.
//
// Children: "TitleText", "Onlines" with "Avatars" holding the avatar template "Avatar"
// (with "AvatarImage"), "Swipe" with "SwipeBtn", "CloseBtn". Every way out also closes the
// chat the pop-up came from.
#include <string>
#include <vector>

#include "client/core/msg_event_center.h"
#include "client/ui/ui_base.h"

namespace solvane {

class OffLineUiCtl : public UiController {
 public:
  static constexpr int kMaxOffered = 3;
  static constexpr float kAvatarSpacing = 270;

  static void Open(const std::string& roleName);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnCloseWindow(bool destroy) override;
  void OnLineResponse(const MsgParams& param);

  const std::string& RoleName() const { return _roleName; }
  // The characters offered, in screen order.
  const std::vector<std::string>& Offered() const { return _offered; }
  // Matched characters whose contact is online, in match order.
  static std::vector<std::string> OnlineRoles();

 private:
  void ClearAvatars();
  void OfferAvatars(std::vector<std::string> online);
  void OnClickAvatar(const std::string& roleName);
  void Leave(int tab);

  std::string _roleName;
  std::string _selectedRoleName;
  std::vector<std::string> _offered;
  MsgSubscriptions _subs;
};

}  // namespace solvane
