#pragma once
// The message list ("MessageListUi", the Chats tab page): one row per matched character,
// scripted or AI, in match order. Built when the window is created and again whenever the
// matched characters change; a row refreshes on its character's new line.
//
// Children: "TitleText" and "MatchedScroll" (shown when there is a row), "MatchedContent"
// holding the row template "MatchedSlot", "NoMessage" (shown when there is none) with
// "SwipingBtn" (to the seeds tab), and the cross-promotion "LumivarBanner" with its
// "CloseButton", shown while the advertising service asks for it.
#include <map>
#include <string>

#include "client/core/msg_event_center.h"
#include "client/ui/ui_base.h"

namespace solvane {

class MessageListSlot;

class MessageListUiCtl : public UiController {
 public:
  static constexpr float kRowHeight = 280;

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnCloseWindow(bool destroy) override;

  void OnRefreshMatchedResponse(const MsgParams& param);
  void OnRefreshMsgResponse(const MsgParams& param);

  // The row of a character, or nullptr.
  MessageListSlot* Row(const std::string& roleName) const;
  size_t RowCount() const { return _rows.size(); }

 private:
  void BuildList(bool rebuild);
  void ShowBanner(bool on);

  std::map<std::string, engine::Handle<MessageListSlot>> _rows;
  MsgSubscriptions _subs;
};

}  // namespace solvane
