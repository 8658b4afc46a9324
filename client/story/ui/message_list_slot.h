#pragma once
// One row of the message list: a matched character's face with its online dot, name, the
// last line of the conversation and the number of locked photos. Tapping the row opens the
// character's chat (the AI chat for an AI character); its photo button opens the profile.
//
// Children: "Avatar", "PhotoBtn" with "RedDot" and "RedDotText", "AIMask", "NameText",
// "MessageText". Rows are pooled: Init sets every field each time. An AI character's last line
// comes from the AI chat through the hook LastAiChatText (its Id written as text).
#include <memory>
#include <string>

#include "client/characters/role_model.h"
#include "client/core/msg_event_center.h"
#include "client/story/message_model.h"
#include "engine/scene/component.h"
#include "engine/task/tasks.h"

namespace solvane {

class MessageHandler;

class MessageListSlot : public engine::Clonable<MessageListSlot> {
 public:
  static constexpr const char* kNoLine = "......";

  std::string TypeName() const override { return "MessageListSlot"; }

  void Init(const RoleModelPtr& roleModel);
  void RefreshAiMsg(const MsgParams& param);

  const std::string& RoleName() const { return _roleName; }
  // The row's text for the last line of a scripted history: "......" for none or a photo,
  // else the converted phrase of the last line that is not a typing placeholder.
  static std::string LastLineText(const std::vector<MessagePtr>& history, const std::string& roleName);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  struct Subscriptions : MsgSubscriptions {
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) {}
    Subscriptions& operator=(const Subscriptions&) { return *this; }
  };

  engine::Task<void> LoadScripted(std::string roleName, unsigned serial);
  void CountLockedPhotos();

  std::string _roleName;
  RoleModelPtr _roleModel;
  std::shared_ptr<MessageHandler> _msgHandler;
  MessagePtr _lastMessage;
  unsigned _serial = 0;
  Subscriptions _subs;
};

}  // namespace solvane
