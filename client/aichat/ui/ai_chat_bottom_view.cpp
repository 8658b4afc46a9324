/*
 * Fills up to three answer buttons from a list of options and turns a tap into a GPTChooseOption
 * message. The message carries the text read from the button at the moment of the tap, so
 * SetOption needs no listener changes when the options change. Indexes run from top to bottom, 0
 * to 2, and a button missing from the layout is skipped throughout.
 */
#include "client/aichat/ui/ai_chat_bottom_view.h"

#include <algorithm>

#include "client/aichat/ai_message_format.h"
#include "client/core/msg_event_center.h"
#include "client/core/ui_util.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace solvane {

engine::Node* AIChatBottomView::Button(int i) const { return node().Find(kButtons[i]); }

void AIChatBottomView::Awake() {
  for (int i = 0; i < 3; ++i) {
    engine::Node* b = Button(i);
    if (!b) continue;
    // The listener holds a handle instead of this, so a tap that arrives after the view is
    // destroyed does nothing.
    auto h = HandleAs<AIChatBottomView>();
    UiUtil::AddButtonListener(b, "", [h, i] {
      if (AIChatBottomView* view = h.get())
        MsgEventCenter::Instance().Send(EMessageSubject::GPTChooseOption, std::any(view->OptionText(i)));
    });
  }
}

std::string AIChatBottomView::OptionText(int button) const {
  engine::Node* b = Button(button);
  auto* text = b ? b->Find("MessageText") : nullptr;
  auto* t = text ? text->GetComponent<engine::Text>() : nullptr;
  return t ? t->GetText() : std::string();
}

bool AIChatBottomView::OptionShown(int button) const {
  engine::Node* b = Button(button);
  return b && b->activeSelf();
}

void AIChatBottomView::Show(int button, const std::string& text) {
  engine::Node* b = Button(button);
  if (!b) return;
  b->SetActive(true);
  UiUtil::SetText(b, "MessageText", text);
}

float AIChatBottomView::FitHeight(int button) {
  engine::Node* b = Button(button);
  if (!b) return 0;
  auto* text = b->Find("MessageText") ? b->Find("MessageText")->GetComponent<engine::Text>() : nullptr;
  // A text 20 high gives 100 and is raised to 120; one 70 high gives 150. Without a text component
  // the result is 120. The width is left as it is.
  float height = std::max((text ? text->PreferredHeight() : 0.0f) + 80.0f, 120.0f);
  b->SetSize({b->Size().x, height});
  return height;
}

void AIChatBottomView::SetOption(std::vector<std::string> options) {
  StripOptionLabels(options);
  switch (options.size()) {
    case 0:
      for (int i = 0; i < 3; ++i) UiUtil::SetActive(Button(i), false);
      return;
    case 1:
      Show(2, options[0]);
      FitHeight(2);
      return;
    case 2:
      Show(1, options[0]);
      Show(2, options[1]);
      FitHeight(1);
      FitHeight(2);
      return;
    case 3: {
      for (int i = 0; i < 3; ++i) Show(i, options[static_cast<size_t>(i)]);
      // The texts are set before measuring, because the stacking below needs the final heights of
      // the two lower buttons.
      float h0 = FitHeight(0), h1 = FitHeight(1), h2 = FitHeight(2);
      (void)h0;
      auto place = [this](int i, float y) {
        if (engine::Node* b = Button(i)) b->rect().anchoredPosition.y = y;
      };
      place(2, kBottom);
      // With h2 = 120 and h1 = 150, the buttons land at 260, then 260 + 120 + 30 = 410, then 410 +
      // 150 + 30 = 590. The top button's own height moves nothing, which is why h0 is unused.
      place(1, kBottom + h2 + kGap);
      place(0, kBottom + h2 + kGap + h1 + kGap);
      return;
    }
    default:
      return;
  }
}

}  // namespace solvane
