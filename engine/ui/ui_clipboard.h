#pragma once
// The clipboard the UI's input fields cut, copy and paste through, and message menus copy
// to. Until the app connects one (the system clipboard, at start-up) it is an in-process
// value, so the UI works the same in tests and headless runs. Main thread.
#include <functional>
#include <string>

namespace engine {

class UiClipboard {
 public:
  using Getter = std::function<std::string()>;
  using Setter = std::function<void(const std::string&)>;
  // Routes the clipboard to these (either empty: back to the in-process value).
  static void Connect(Getter get, Setter set);
  static std::string Text();
  static void SetText(const std::string& text);
};

}  // namespace engine
