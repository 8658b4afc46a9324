#pragma once
// Internal to the UI system: its private state, shared by the files that implement it.
#include <functional>
#include <map>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/node.h"
#include "engine/ui/ui_system.h"

namespace engine {

struct UiSystem::State {
  struct Pointer {
    bool down = false;
    bool dragging = false;
    bool eligibleForClick = false;
    bool longPressed = false;  // the hold already opened a context menu
    double pressTime = 0;      // unscaled seconds
    Vec2 pressPosition, lastPosition;
    NodeHandle pressNode;
    Handle<Component> pressHandler;
    Handle<Component> dragHandler;
  };

  int screenW = 1080, screenH = 1920;
  float keyboardHeight = 0;
  float orthographicSize = 5;
  float dragThreshold = 10;
  std::vector<Canvas*> canvases;
  Handle<Component> focus;  // an InputField or a Button
  bool focusRing = false;
  Vec2 lastPointer{-1, -1};  // where the mouse was last seen (keys scroll the list under it)
  bool hasPointer = false;
  std::map<int, Pointer> pointers;
  std::vector<std::pair<int, std::function<void(const InputEvent&)>>> keyListeners;
  int nextKeyListenerId = 0;
  bool refreshing = false;

  Vec2 screen() const { return {static_cast<float>(screenW), static_cast<float>(screenH)}; }
};

}  // namespace engine
