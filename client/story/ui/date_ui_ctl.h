#pragma once
// The date window ("DateUi", full screen): a background, the character's picture and one
// line at a time in its panel (the character's, the player's, the narrator's or a thought),
// advanced by tapping; at a choice every option is listed. The stepping is the story
// runner's date mode; this window shows what it publishes and steps it on each tap.
//
// Children: "BackgroundImage", "Character", "AsideChatBG" with "Text" (narrator),
// "BubblePanel" with "BubbleText", "MyChatPanel" with "Text", "MateChatPanel" with "Text",
// "NameText", "CharacterBG" and "Character", the option template "NormalOption" (with
// "MessageText" and "SendBtn") and the unused "PriceOption".
//
// Lines and options are shown with their placeholders and emoji markers converted. Each
// "Change back" of the date shows the next background of the date's list (the first, then
// the second, ...); past the end of the list the background stays. The runner ends a date
// in the same step that shows its last line: the window keeps that line up and returns to
// the chat on the next tap.
#include <memory>
#include <string>
#include <vector>

#include "client/core/msg_event_center.h"
#include "client/story/message_model.h"
#include "client/ui/ui_base.h"
#include "engine/task/tasks.h"
#include "engine/ui/pointer_events.h"

namespace solvane {

class MessageHandler;

class DateUiCtl : public UiController, public engine::IPointerHandler {
 public:
  static constexpr float kOptionBaseY = 100;
  static constexpr float kOptionStepY = 211;

  // Hides the main tab bar and opens "DateUi" with the name.
  static void Open(const std::string& roleName);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnCloseWindow(bool destroy) override;
  void OnReloadWindow() override;

  // A tap anywhere that is not an option takes the next step while taps may continue.
  void OnPointerClick(engine::PointerEvent&) override { OnTap(); }
  void OnTap();

  void ChangeBackResponse(const MsgParams& param);
  void ShowUserDialogResponse(const MsgParams& param);
  void ShowMateDialogResponse(const MsgParams& param);
  void ShowUserChooseResponse(const MsgParams& param);
  void ShowNarrator(const MsgParams& param);
  void ShowBubble(const MsgParams& param);
  void ExistDate(const MsgParams& param);
  void OnClickOption(int index);

  const std::string& RoleName() const { return _roleName; }
  bool CouldTouchToContinue() const { return _couldTouchToContinue; }
  const std::shared_ptr<MessageHandler>& Handler() const { return _handler; }
  // The option copies on screen, in variant order.
  std::vector<engine::Node*> Options() const;
  // How many background changes this date has shown.
  int BackgroundChanges() const { return _changeIndex; }

 private:
  engine::Task<void> SetUpRunner(std::string roleName, unsigned binding);
  engine::Task<void> LoadCharacter(std::string roleName, unsigned binding);
  engine::Task<void> LoadBackground(std::string roleName, std::string chapter, int changeIndex, unsigned binding);
  // Takes the next date step (the runner may show a line, offer a choice or end the date).
  void Step();
  void Exit();
  void HideAll();
  void DestroyOptions();
  void ShowLine(const char* panel, const MsgParams& param);
  void LogEnterDate();

  std::string _roleName;
  std::shared_ptr<MessageHandler> _handler;
  std::vector<engine::NodeHandle> _options;
  bool _couldTouchToContinue = false;
  bool _lineShown = false;    // the current step showed a line
  bool _exitPending = false;  // the date is over; the last line waits for a tap
  int _changeIndex = 0;
  unsigned _binding = 0;
  engine::TaskHandle _setUp;
  MsgSubscriptions _subs;
};

}  // namespace solvane
