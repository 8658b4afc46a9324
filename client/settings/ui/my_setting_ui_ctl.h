#pragma once
// The settings tab ("MySettingUI"): the player's card (avatar, name and zodiac sign, an edit
// button that reopens onboarding at the name), the gem balance with a button to the shop, and
// the links: share, rate, the feedback mail, privacy, terms, community and social. Every
// address is a configuration value (AppConfig); "{package}" in the store addresses becomes
// the package identifier.
//
// Card placement: the name ("NameText", its text "NameText/Text") and the sign icon
// ("ConstellationIcon") go back to where the layout put them, then both move right by
// w × 0.5 − s (w: the name's preferred width, s: the icon's width), so a longer name pushes
// the pair right. Redrawn when created and on every RefreshSelfMessage (onboarding sends it
// after each confirmed answer). The gem count ("GemBg/CountText/Text") is set when the
// window is opened, i.e. each time its tab is selected.
#include <string>

#include "client/core/msg_event_center.h"
#include "client/ui/ui_base.h"
#include "engine/core/math.h"

namespace solvane {

class MySettingUICtl : public UiController {
 public:
  static constexpr const char* kWindowName = "MySettingUI";
  static constexpr int kShopTab = 2;

  static std::string ShopShareURL;    // the app's store page
  static std::string ShopCommentURL;  // the store's rate-this-app link

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnCloseWindow(bool destroy) override;

  void RefreshSelfMessage(const MsgParams& p = {});
  void OnClickEditor();
  void OnClickShare();
  void OnClickEncourage();
  void OnClickContact();
  void OnClickPrivacy();
  void OnClickTerms();
  void OnClickCommunity();
  void OnClickSocial();

  // The feedback mail link for the current player and device.
  static std::string FeedbackLink();

 private:
  engine::Node* _nameTextObj = nullptr;
  engine::Node* _constellationIcon = nullptr;
  engine::Vec2 _namePos{};
  engine::Vec2 _constellationPos{};
  MsgSubscriptions _subs;
};

}  // namespace solvane
