#pragma once
// The unmatch confirmation ("UnMatchUi"), opened from the character profile. Confirming
// closes the profile and the story chat, ends the match (the chat history is deleted) and
// lands on the message tab; cancelling just closes.
#include <string>

#include "client/ui/ui_base.h"

namespace solvane {

class UnMatchUiCtl : public UiController {
 public:
  // Opens "UnMatchUi" as a pop-up with [roleName].
  static void Open(const std::string& roleName);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnClickUnMatch();

  std::string roleName;
};

}  // namespace solvane
