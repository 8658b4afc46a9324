#pragma once
// The free chat with one AI character ("AIChatUi", a normal window). Opening it with a
// character's name opens that character's conversation (GPTMessageHandler), shows the newest
// messages over the character's picture, offers the suggested answers, and asks for a reply
// whenever the conversation waits for one (a new or reset conversation's greeting, an
// unanswered message). What a reply changes beyond the conversation (its mood, the message
// list's latest line) happens as it arrives (GPTMessageHandler::ApplyReply), whether this
// screen shows it or not; drawing the messages only renders them.
//
// Every request needs a balance above 0: with none (or when the server answers 402), the hint
// "Get more gems to chat more with <name>" shows and the shop tab opens a second later. The
// backend charges replies and each shown reply's balance is adopted. One reply is awaited at a
// time: meanwhile the send control and the suggested answers are unavailable, and regenerate
// and reset do nothing; leaving the screen does not cancel it. A reply that could not reach
// the service opens "ConnectionView" (a plain sentence and a retry); another failure shows its
// error as a hint; a refused one the limit-content notice.
//
// Views (children looked up when the window is created): "InteractiveMode" (the
// conversation) and "ChatHistoryMode" (the full history) groups, "MessageScroll" (up to three
// newest messages, newest first) inside "ScrollContainer", "HistoryScroll" (every displayed
// message), "UserInputField" with "SendButton", "Bottom" (suggested answers), "Top",
// "BackBtn", "ResetBtn", "SettingBtn", the settings header "AIProgressAvatar", the dialogs
// "ResetView", "LLMSetting", "LimitContentView", "ConnectionView", the profile card
// "RoleMessage", the history panel "HistoryMessagePanel", the message menu "MessageMenu" and
// the editor of the player's last message "EditMessageView".
//
// Versions: the newest reply shows its version bar when it has several; its arrows and a
// swipe on its bubble move between them (GPTMessageHandler::ShowVersion), while no reply is
// awaited. The player's last message offers its menu (its button, or a long press): Edit
// opens the editor, whose Send asks for a new reply to the changed words (with gems, as any
// request); Delete takes the message and its reply out.
//
// The background and the standing-picture browser are the window's AIChatPictureBrowser
// (ai_chat_picture_browser.h): the screen shows the character through it on opening, turns
// browsing on and off with the settings header (hiding its own controls meanwhile) and hands
// it the level-up and the level-up window's apply.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/aichat/formatted_gpt_response.h"
#include "client/aichat/gpt_message.h"
#include "client/characters/role_model.h"
#include "client/core/msg_event_center.h"
#include "client/ui/ui_base.h"
#include "engine/core/math.h"
#include "engine/task/tasks.h"

namespace engine {
struct InputEvent;
class ListView;
class InputField;
class CanvasGroup;
}  // namespace engine

namespace solvane {

class GPTMessageHandler;
class AIChatBottomView;
class AIChatPictureBrowser;
class AIChatSetting;

class AIChatUiCtl : public UiController {
 public:
  static constexpr const char* kUiName = "AIChatUi";
  static constexpr int kShopTab = 2;
  static constexpr int kMessageTab = 1;

  struct Position3 {
    float x = 0, y = 0, z = 0;
  };
  // Where the settings header's history button sits (world units), for the history panel.
  static Position3 HistoryBtnPos;
  // The M key applies Happy to the character's intimacy (development builds only).
  static bool DevelopmentShortcuts;

  // Hides the main tab bar and opens the window with the character's name.
  static void Open(const std::string& roleName);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnCloseWindow(bool destroy) override;

  // Sends `content` (empty: asks for a reply without a message).
  void RequestGptMessage(const std::string& content);
  // The parse of a reply, cached by its UniqueID (parsing changes nothing).
  const FormattedGptResponse& GetFormattedMessage(const GptMessage& message);
  // Fills one message slot from the entry; it changes no state beyond the slot.
  engine::Node* CreateItem(engine::ListView& listView, const std::string& itemName, const GptMessage& gptMessage,
                           int indexInMessageHistory, int historyCount);

  // Bus handlers.
  void GptMessageRefreshResponse(const MsgParams& param);
  void GptChooseOptionResponse(const MsgParams& param);
  void ReGenerateAIMessageResponse(const MsgParams& param);
  void ResetAIResponse(const MsgParams& param);
  void RefreshSelectDrawingBtnShow(const MsgParams& param);
  void ApplyCurrentLevelVerticalDrawing(const MsgParams& param);
  void RoleIntimacyLevelUp(const MsgParams& param);

  // Moves the newest reply's shown version by `step` (-1, +1).
  void StepVersion(int step);
  // The menu of displayed entry `index` (its rows: what applies to it; nothing applies: no menu).
  void OpenMessageMenu(int index);
  // Asks for a reply to the player's last message changed to `message`.
  void EditLastMessage(const std::string& message);
  void DeleteLastMessage();

  // The settings header's actions (bound to its buttons).
  void OnReplay();
  void OnHistory(bool open);
  void OnSetting();
  void OnInfo(bool show);
  // The back button: the advertising service's reward offer, then the message list.
  void OnBackBtn();
  bool OnBack() override {
    OnBackBtn();
    return true;
  }

  const std::string& RoleName() const { return _roleName; }
  const std::shared_ptr<GPTMessageHandler>& Handler() const { return _gptMessageHandler; }
  const FormattedGptResponse& LastResponse() const { return _lastResponse; }
  // A reply is awaited (the send control and the suggested answers are unavailable meanwhile).
  bool Sending() const;
  // The background and standing-picture browser (nullptr before the window is created).
  AIChatPictureBrowser* Pictures() const;

 private:
  // Opening and the conversation.
  std::vector<GptMessage> Shown() const;
  void RegisterHandlers();
  void ConfigureOptions();
  void RefreshHeader();
  // A failed or refused reply to `content`: the shortage path on the server's 402, the
  // connection dialog (with a retry) when the service could not be reached, the notice for a
  // refused reply, otherwise the error as a hint.
  void OnReply(const GptResponse& response, const std::string& content) { OnReply(response, content, {}); }
  // Shows the outcome of the exchange `reply` (started for `content`) when it is over, if
  // this screen still shows that conversation; the exchange itself does not depend on it.
  // `retry` is what the connection dialog's retry does (default: send `content` again).
  void AwaitReply(engine::Task<GptResponse> reply, const std::string& content, std::function<void()> retry = {});
  engine::Task<void> ShowReply(engine::Task<GptResponse> reply, std::string content, std::function<void()> retry);
  void OnReply(const GptResponse& response, const std::string& content, const std::function<void()>& retry);
  void ShowGemShortage();
  void SyncSendControls();
  engine::Node* ProvideNewest(engine::ListView& list, int index);
  engine::Node* ProvideHistory(engine::ListView& list, int index);
  void AnimateNewest(engine::Node& item, const std::string& key);
  engine::Task<void> GoToShopLater();
  void OnKey(const engine::InputEvent& e);

  std::string _roleName;
  RoleModelPtr _roleModel;
  std::shared_ptr<GPTMessageHandler> _gptMessageHandler;
  std::map<std::string, FormattedGptResponse> _formattedGptResponses;
  FormattedGptResponse _lastResponse;
  engine::Vec2 containerSizeDelta;
  std::string _animatedNewest;
  MsgSubscriptions _subs;
  int _keyListener = 0;
  engine::TaskHandle _toShop;
};

}  // namespace solvane
