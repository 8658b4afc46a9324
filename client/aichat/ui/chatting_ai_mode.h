#pragma once
// The story chat ("ChattingUi") opened for an AI character: a component the chat screen adds
// to its window and starts with Begin. It owns the character's AI conversation, fills the
// input area "GPTBottom" (its "InputField" of at most 200 characters with "Text" and
// "CalculatText", and "SendButton") and hands the screen's list the conversation as story
// messages: the player's entries as "User", the character's as "Mate" with the reply's text
// and actions (a reply still awaited reads "...").
//
// The list shows every displayed entry (the System prompt is never shown). A conversation
// that waits for a reply on opening (new, reset, or ending with an unanswered message) gets
// it requested. The send button works only with text in the input while the last entry is
// not the player's; a failed reply shows the hint "Something went wrong". Each frame the
// input area follows the on-screen keyboard, and it grows with the typed text.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/characters/role_model.h"
#include "client/core/msg_event_center.h"
#include "client/story/message_model.h"
#include "engine/scene/component.h"
#include "engine/task/scheduler.h"

namespace solvane {

class GPTMessageHandler;

class ChattingAiMode : public engine::Clonable<ChattingAiMode> {
 public:
  static constexpr const char* kFailedHint = "Something went wrong";

  ChattingAiMode() = default;
  ChattingAiMode(const ChattingAiMode& o) : Clonable(o) {}
  std::string TypeName() const override { return "ChattingAiMode"; }

  // Opens the character's conversation; `refreshList` is the screen's list refresh (item
  // count, then scroll to the end), run whenever the conversation changes.
  void Begin(const RoleModel& role, std::function<void()> refreshList);
  // Stops listening and any reply in flight; hides the input area.
  void End();

  int HistoryCount() const { return static_cast<int>(_messages.size()); }
  MessagePtr HistoryAt(int index) const;
  const std::shared_ptr<GPTMessageHandler>& Handler() const { return _handler; }
  bool Sending() const { return _sending && !_sending.IsDone() && !_sending.IsStopped(); }

  // The send button: the input's text goes to the conversation.
  void Send();
  void GptMessageRefreshResponse(const MsgParams& param);

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void Rebuild();
  void Request(const std::string& message);
  void OnInputChanged();
  engine::Node* Bottom() const { return node().Find("GPTBottom"); }

  std::string _roleName;
  std::shared_ptr<GPTMessageHandler> _handler;
  std::function<void()> _refreshList;
  std::vector<MessagePtr> _messages;
  std::map<std::string, std::string> _texts;  // reply text by UniqueID, parsed once
  engine::TaskHandle _sending;
  MsgSubscriptions _subs;
  float _keyboard = -1;
  float _bottomY = 0;
  float _textHeight = -1;      // the input text's height as designed
  float _heightMargin = 0;     // input area height minus that text height
};

}  // namespace solvane
