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
// it requested. The send button works only with text in the input while no reply is awaited
// (a message typed meanwhile stays in the input). Every request needs a balance above 0: with
// none, or when the server answers 402, the hint "Get more gems to chat more with <name>"
// shows and the shop tab opens a second later, as in the AI chat. A reply that could not
// reach the service shows a plain sentence and puts the message back into the input to send
// again; another failure shows the hint "Something went wrong". Leaving does not cancel a
// reply on its way. Each frame the input area follows the on-screen keyboard, and it grows
// with the typed text.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/aichat/gpt_message.h"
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
  // A reply is awaited.
  bool Sending() const;

  // The send button: the input's text goes to the conversation.
  void Send();
  void GptMessageRefreshResponse(const MsgParams& param);

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void Rebuild();
  // Starts an exchange; false when none started (a reply awaited, or no gems).
  bool Request(const std::string& message);
  // Shows what went wrong with the exchange `reply` once it is over (a success shows through
  // the conversation's refresh), if this mode still shows that conversation.
  engine::Task<void> ShowReply(engine::Task<GptResponse> reply, std::string message);
  void ShowGemShortage();
  engine::Task<void> GoToShopLater();
  void OnInputChanged();
  engine::Node* Bottom() const { return node().Find("GPTBottom"); }

  std::string _roleName;
  std::shared_ptr<GPTMessageHandler> _handler;
  std::function<void()> _refreshList;
  std::vector<MessagePtr> _messages;
  std::map<std::string, std::string> _texts;  // reply text by UniqueID, parsed once
  engine::TaskHandle _toShop;
  MsgSubscriptions _subs;
  float _keyboard = -1;
  float _bottomY = 0;
  float _textHeight = -1;      // the input text's height as designed
  float _heightMargin = 0;     // input area height minus that text height
};

}  // namespace solvane
