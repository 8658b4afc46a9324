#pragma once
// The profile pop-up of a seed card ("ProfileUi"): the character's card picture, name,
// description and sign, with like and reject buttons that act on the top card of the stack
// (the card the pop-up was opened from) exactly as the screen's own buttons do.
#include <cstdint>
#include <string>

#include "client/ui/ui_base.h"
#include "engine/task/tasks.h"

namespace solvane {

class ProfileUiCtl : public UiController {
 public:
  // Opens "ProfileUi" as a pop-up with [roleName, matching]; `matching` (a seed on offer)
  // shows the like and reject buttons.
  static void Open(const std::string& roleName, bool matching = true);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;

  void OnClickLike();
  void OnClickCross();
  const std::string& RoleName() const { return _roleName; }

 private:
  engine::Task<void> LoadCard(std::string roleName, uint64_t serial);

  std::string _roleName;
  uint64_t _serial = 0;
};

}  // namespace solvane
