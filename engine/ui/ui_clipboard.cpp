/*
 * Sends clipboard reads and writes to a connected getter and setter, or else to a string held
 * here. Both hooks are stored or neither, so copy and paste use the same place.
 */
#include "engine/ui/ui_clipboard.h"

namespace engine {

namespace {
struct Hooks {
  UiClipboard::Getter get;
  UiClipboard::Setter set;
  std::string local;
};
Hooks& State() {
  static Hooks h;
  return h;
}
}  // namespace

void UiClipboard::Connect(Getter get, Setter set) {
  auto& s = State();
  if (get && set) {
    s.get = std::move(get);
    s.set = std::move(set);
  } else {
    s.get = nullptr;
    s.set = nullptr;
  }
}

std::string UiClipboard::Text() {
  auto& s = State();
  return s.get ? s.get() : s.local;
}

void UiClipboard::SetText(const std::string& text) {
  auto& s = State();
  if (s.set) s.set(text);
  else s.local = text;
}

}  // namespace engine
