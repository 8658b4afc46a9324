#pragma once
// The favor reward ("FavorRewardUi", a pop-up): the character's face (shown online) and a
// collect button. Collecting closes the window, takes one of the character's due favor gifts
// and pays it, 2 gems from "FavorFull" (the server is told), and runs the callback the chat
// gave. With no gift due nothing is paid.
#include <functional>
#include <string>

#include "client/ui/ui_base.h"

namespace solvane {

class FavorRewardUiCtl : public UiController {
 public:
  static constexpr int kRewardGems = 2;

  static void Open(const std::string& roleName, std::function<void()> cb);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnClickCollect();

 private:
  std::string _roleName;
  std::function<void()> _callback;
  bool _collected = false;
};

}  // namespace solvane
