#pragma once
// A screen-sized canvas in a scene of its own, and helpers to build nodes and feed input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace ui_test {

using namespace engine;

// Collects log lines at warning level and above while alive.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    Log::SetStderr(false);
    Log::SetSink([this](LogLevel level, std::string_view line) {
      if (level >= LogLevel::Warning) lines.emplace_back(line);
    });
  }
  ~LogCapture() {
    Log::SetSink(nullptr);
    Log::SetStderr(true);
  }
  bool Contains(std::string_view a, std::string_view b = {}) const {
    for (auto& l : lines)
      if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    return false;
  }
};

class UiFixture : public ::testing::Test {
 protected:
  Scene scene{"UiTest"};
  Node* canvas = nullptr;

  UiFixture() {
    UiSystem::Instance().Reset();
    UiSystem::Instance().SetScreen(1080, 1920);
    canvas = scene.CreateRoot("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    Time().unscaledDeltaTime = Time().deltaTime = 0;
  }
  ~UiFixture() override { FlushDestroyed(); }

  // A node with an Image, positioned by its centre in canvas units from the canvas centre.
  static Node* Box(Node* parent, const std::string& name, Vec2 center, Vec2 size, Color color = Color::White()) {
    Node* n = parent->AddChild(name);
    n->rect().sizeDelta = size;
    n->rect().anchoredPosition = center;
    n->AddComponent<Image>()->color = color;
    return n;
  }
  static Button* AddButton(Node* n, int* clicks) {
    auto* b = n->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  static Vec2 Center(const Node* n) { return UiSystem::Instance().ScreenCenter(*n); }

  static InputEvent Pointer(InputType t, Vec2 px) {
    InputEvent e;
    e.type = t;
    e.position = px;
    return e;
  }
  static void Send(std::vector<InputEvent> events) { UiSystem::Instance().Dispatch(events); }
  static void Press(Vec2 px) { Send({Pointer(InputType::PointerDown, px)}); }
  static void MoveTo(Vec2 px) { Send({Pointer(InputType::PointerMove, px)}); }
  static void Release(Vec2 px) { Send({Pointer(InputType::PointerUp, px)}); }
  static void Tap(Vec2 px) { Send({Pointer(InputType::PointerDown, px), Pointer(InputType::PointerUp, px)}); }
  static void Key(const std::string& key) {
    InputEvent e;
    e.type = InputType::KeyDown;
    e.key = key;
    Send({e});
  }
  static void Type(const std::string& text) {
    InputEvent e;
    e.type = InputType::TextInput;
    e.text = text;
    Send({e});
  }
  // Drags from `from` to `to` in `steps` moves.
  static void Drag(Vec2 from, Vec2 to, int steps = 5) {
    Press(from);
    for (int i = 1; i <= steps; ++i) MoveTo(Lerp(from, to, static_cast<float>(i) / steps));
    Release(to);
  }

  // One frame of per-frame passes with the given frame time.
  void Frame(double dt = 1.0 / 60) {
    Time().unscaledDeltaTime = Time().deltaTime = dt;
    Time().unscaledTime += dt;
    scene.Update();
    scene.LateUpdate();
    FlushDestroyed();
    Time().unscaledDeltaTime = Time().deltaTime = 0;
  }
};

}  // namespace ui_test
