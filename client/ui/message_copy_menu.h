#pragma once
// "Copy" for a message view: a long press or a secondary click on the view's node opens a
// small menu beside the pointer with one entry, "Copy", that puts the message's text on the
// system clipboard. Enter chooses it too; a press anywhere else, Escape or the back key
// closes the menu.
//
// Add the component to a message view's node and give it the text to copy each time the view
// is filled (SetText); with an empty text (a photo, the typing dots) no menu opens. The menu
// draws above every window (node "MessageCopyMenu" under the window root).
#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/pointer_events.h"

namespace solvane {

class MessageCopyMenu : public engine::Clonable<MessageCopyMenu>, public engine::IContextMenuHandler {
 public:
  static constexpr const char* kMenuName = "MessageCopyMenu";
  static constexpr const char* kCopyLabel = "Copy";

  std::string TypeName() const override { return "MessageCopyMenu"; }

  void SetText(std::string text) { _text = std::move(text); }
  const std::string& Text() const { return _text; }

  void OnContextMenu(engine::PointerEvent& e) override;

  // Opens the menu for `text` at a screen point (nothing for an empty text).
  static void Open(const std::string& text, engine::Vec2 screenPoint);
  // True while the menu is shown; Close hides it (and says whether it was shown).
  static bool IsOpen();
  static bool Close();
  // The entry: copies the menu's text and closes it (false when the menu is not open).
  static bool CopyAndClose();

 private:
  std::string _text;
};

}  // namespace solvane
