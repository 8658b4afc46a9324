#pragma once
// Toast hints ("HintUi", pop-up in the Debug layer): each Open shows one toast that holds for
// 1 s, fades to half opacity over the next second and rises to a local height of 200 over
// 2 s, then returns to the pool. Several toasts may be on screen at once.
#include <string>

#include "client/core/msg_event_center.h"
#include "client/ui/ui_base.h"

namespace solvane {

class HintUiCtl : public UiController {
 public:
  static void Open(const std::string& content);

  void OnCreateWindow() override;
  void OnCloseWindow(bool destroy) override;
  void HindResponse(const MsgParams& param);

 private:
  void ShowOne(const std::string& content);
  engine::NodeHandle _content;
  engine::NodeHandle _hintTemp;
  MsgSubscriptions _subs;
};

// A full-screen overlay while something is loading; hidden (not destroyed) when closed, so
// the same instance is reused.
class WaitingUiCtl : public UiController {
 public:
  static void Open();
  void OnOpenWindow(const UiArgs& objs) override;
};

}  // namespace solvane
