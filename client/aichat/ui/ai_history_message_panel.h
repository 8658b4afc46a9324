#pragma once
// The full history of an AI conversation: the list "MessageScroll" (inside "ScrollContainer")
// of every displayed entry, oldest first, with templates "MessageSlotL" (character) and
// "MessageSlotR" (player) made of AIHistoryMessageSlot items, and its own history button
// ("HistoryButton/Button_Selected") that leads back to the conversation. The way back is the
// callable carried by OpenHistoryMessagePanel. Replies are parsed here without any effect on
// intimacy.
#include <functional>
#include <memory>
#include <string>

#include "client/core/msg_event_center.h"
#include "engine/scene/component.h"

namespace engine {
class ListView;
}

namespace solvane {

class GPTMessageHandler;

// One history item: a name tag "MessageIconHead" (with "ContentText") and a body
// "MessageIconBody/ContentText".
class AIHistoryMessageSlot : public engine::Clonable<AIHistoryMessageSlot> {
 public:
  std::string TypeName() const override { return "AIHistoryMessageSlot"; }
  void Init();
  // The tag gets the name's width + 40; the slot grows by what the body needs beyond its
  // current height, + 50.
  void SetContent(const std::string& name, const std::string& content);

 private:
  bool _inited = false;
  float _baseHeight = -1;
  float _baseBodyHeight = -1;
};

class AIHistoryMessagePanel : public engine::Clonable<AIHistoryMessagePanel> {
 public:
  AIHistoryMessagePanel() = default;
  AIHistoryMessagePanel(const AIHistoryMessagePanel& o) : Clonable(o) {}
  std::string TypeName() const override { return "AIHistoryMessagePanel"; }

  void Init(std::shared_ptr<GPTMessageHandler> gptMessageHandler, const std::string& roleName);
  void IsShow(bool isShow);
  // The body text of a history entry (the reply's text with its actions, or the content).
  static std::string BodyOf(const std::string& content, bool fromCharacter);

  void OpenHistoryPanelEvent(const MsgParams& param);
  void GoBack();

 protected:
  void OnDestroy() override;

 private:
  engine::Node* ProvideItem(engine::ListView& list, int index);
  std::shared_ptr<GPTMessageHandler> _handler;
  std::string _roleName;
  std::function<void()> _back;
  MsgSubscriptions _subs;
};

}  // namespace solvane
