#pragma once
// Window controllers by class name ("ChattingUiCtl"). C++ has no reflection, so every
// controller class registers itself here (each subsystem's Register…Windows() at start-up);
// the window manager attaches the one named after the window.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/ui/ui_base.h"

namespace solvane {

class UiControllerRegistry {
 public:
  struct Entry {
    std::function<UiBase*(engine::Node&)> find;    // the node's component of this class, if any
    std::function<UiBase*(engine::Node&)> attach;  // attaches a new one
  };
  template <typename T>
  static void Register(const std::string& className) {
    Entries()[className] = Entry{[](engine::Node& n) -> UiBase* { return n.GetComponent<T>(); },
                                 [](engine::Node& n) -> UiBase* { return n.AddComponent<T>(); }};
  }
  static const Entry* Find(const std::string& className) {
    auto it = Entries().find(className);
    return it == Entries().end() ? nullptr : &it->second;
  }

 private:
  static std::map<std::string, Entry>& Entries() {
    static std::map<std::string, Entry> e;
    return e;
  }
};

}  // namespace solvane
