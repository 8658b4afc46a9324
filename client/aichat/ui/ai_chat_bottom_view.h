#pragma once
// The suggested answers under the AI chat: three buttons "NormalOption", "NormalOption1" and
// "NormalOption2" (the lowest), each with a text "MessageText". A tap sends GPTChooseOption
// with the button's text, which the screen sends as the player's message.
//
// SetOption strips the "A."/"B."/"C." labels and shows 0 options (all hidden), 1 (on the
// lowest button), 2 (the two lowest) or 3 (all, stacked from the bottom at 260 with 30
// between them); more than 3 leave everything as it is. A shown button is as tall as its text
// needs plus 80, at least 120.
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace solvane {

class AIChatBottomView : public engine::Clonable<AIChatBottomView> {
 public:
  static constexpr const char* kButtons[3] = {"NormalOption", "NormalOption1", "NormalOption2"};
  static constexpr float kBottom = 260;
  static constexpr float kGap = 30;

  std::string TypeName() const override { return "AIChatBottomView"; }

  void SetOption(std::vector<std::string> options);
  // The button's current text (tests, scripts).
  std::string OptionText(int button) const;
  bool OptionShown(int button) const;

 protected:
  void Awake() override;

 private:
  engine::Node* Button(int i) const;
  void Show(int button, const std::string& text);
  float FitHeight(int button);
};

}  // namespace solvane
