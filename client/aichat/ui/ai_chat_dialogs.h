#pragma once
// The AI chat's small dialogs. They share one show/hide rule (DoAnimation): shown, the
// dialog becomes active and fades in from 0 within 0.1 s, interactive; hidden, it fades out
// from 1 and then becomes inactive, no longer interactive. Each starts hidden.
//
//   AIModelSwitchView ("LLMSetting"): "NormalModel" (pro), "CheapModel" (lite), the marker
//     "SlideImage", "ModelInfo" and "CancelButton", which stores the choice (logged as
//     SwitchAIChatModel), collapses the settings header and hides the dialog.
//   AIResetView ("ResetView"): "InfoText" ("{AI Name}" becomes the character's name),
//     "EraseButton" (hides, sends ResetAI, collapses the header) and "CancelButton".
//   AILimitContentView ("LimitContentView"): "InfoText" ("Name" becomes the character's name)
//     and "CancelButton" (hides, sends LimitContentOkay).
//   AIConnectionView ("ConnectionView"): the chat service could not be reached. "InfoText"
//     ("Name" becomes the character's name), "RetryButton" (hides and runs the retry the
//     screen gave) and "CancelButton" (hides).
#include <functional>
#include <string>

#include "engine/scene/component.h"

namespace solvane {

class AIDialogBase : public engine::Component {
 public:
  static constexpr float kSeconds = 0.1f;
  void DoAnimation(bool show);
  bool Shown() const { return _shown; }
  // Hidden at once, as created.
  void StartHidden();

 private:
  bool _shown = false;
};

class AIModelSwitchView : public engine::Clonable<AIModelSwitchView, AIDialogBase> {
 public:
  std::string TypeName() const override { return "AIModelSwitchView"; }
  bool selectedLiteModel = false;

  void Init();
  void Show() { DoAnimation(true); }
  void SetSelectedModel(bool isLite);
  // The choice is stored and the header collapses.
  void Apply();
};

class AIResetView : public engine::Clonable<AIResetView, AIDialogBase> {
 public:
  std::string TypeName() const override { return "AIResetView"; }
  void Init();
  void Show() { DoAnimation(true); }
  void SetRoleName(const std::string& name);

 private:
  std::string _template;
};

class AILimitContentView : public engine::Clonable<AILimitContentView, AIDialogBase> {
 public:
  std::string TypeName() const override { return "AILimitContentView"; }
  void Init();
  void Show() { DoAnimation(true); }
  void SetRoleName(const std::string& name);
  // Replaces the notice (its "Name" is filled by the next SetRoleName).
  void SetCopyWriting(const std::string& text);

 private:
  std::string _template;
};

class AIConnectionView : public engine::Clonable<AIConnectionView, AIDialogBase> {
 public:
  std::string TypeName() const override { return "AIConnectionView"; }
  void Init();
  // Shows the dialog; "RetryButton" runs `retry` once.
  void Show(std::function<void()> retry);
  void SetRoleName(const std::string& name);
  // The retry button (tests and scripts use the button itself).
  void Retry();

 private:
  std::string _template;
  std::function<void()> _retry;
};

}  // namespace solvane
