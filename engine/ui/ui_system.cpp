/*
 * Answers screen, canvas, world and focus queries from one shared State. Node positions are first
 * mapped to screen pixels through FrameOf and StateOf, and canvas or world positions are derived
 * from those pixels. Changing the screen or registering a canvas resizes the root canvases at
 * once. Focus changes store the new handle before they notify the fields, so callbacks already see
 * the new focus.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_system_state.h"

namespace engine {

using ui_detail::FrameOf;
using ui_detail::StateOf;

UiSystem& UiSystem::Instance() {
  // Never destroyed: components unregister from it during static teardown of scenes.
  static UiSystem* instance = new UiSystem();
  return *instance;
}

UiSystem::UiSystem() : _s(std::make_unique<State>()) {}
UiSystem::~UiSystem() = default;

// ---------------------------------------------------------------- screen

void UiSystem::SetScreen(int w, int h) {
  if (w <= 0 || h <= 0) {
    Log::Error("UI: ignoring a screen size of {} x {} pixels", w, h);
    return;
  }
  _s->screenW = w;
  _s->screenH = h;
  RefreshCanvases();
}
int UiSystem::ScreenWidth() const { return _s->screenW; }
int UiSystem::ScreenHeight() const { return _s->screenH; }
Vec2 UiSystem::ScreenSize() const { return _s->screen(); }
float UiSystem::KeyboardHeight() const { return _s->keyboardHeight; }
void UiSystem::SetKeyboardHeight(float px) { _s->keyboardHeight = std::max(0.f, px); }

// ---------------------------------------------------------------- canvases

void UiSystem::RegisterCanvas(Canvas* c) {
  if (std::find(_s->canvases.begin(), _s->canvases.end(), c) == _s->canvases.end()) _s->canvases.push_back(c);
  RefreshCanvases();
}

void UiSystem::UnregisterCanvas(Canvas* c) {
  auto& v = _s->canvases;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

const std::vector<Canvas*>& UiSystem::Canvases() const { return _s->canvases; }

void UiSystem::RefreshCanvases() {
  // A call made while a pass is running returns at once, so the resize loop does not nest.
  if (_s->refreshing) return;
  _s->refreshing = true;
  Vec2 screen = _s->screen();
  for (Canvas* c : _s->canvases) {
    if (!c->IsRootCanvas()) continue;
    auto* scaler = c->node().GetComponent<CanvasScaler>();
    float sf = (scaler && scaler->enabled()) ? scaler->ScaleFactorFor(screen.x, screen.y) : 1.f;
    // Written as a negated test so that NaN, like zero or a negative factor, falls back to 1
    // before the division below.
    if (!(sf > 0)) sf = 1;
    c->_scaleFactor = sf;
    // A 1080 x 1920 screen at scale factor 2 gives a canvas of 540 x 960 units.
    Vec2 want = screen / sf;
    const RectTransform& rt = c->node().rect();
    // A root canvas covers the screen whatever its parent: its size is its size delta.
    if (rt.anchorMin != rt.anchorMax || rt.sizeDelta != want) {
      RectTransform& w = c->node().rect();
      // Anchors that already coincide stay where they are; only stretched ones collapse to the
      // centre.
      if (w.anchorMin != w.anchorMax) w.anchorMin = w.anchorMax = Vec2{0.5f, 0.5f};
      w.sizeDelta = want;
    }
  }
  _s->refreshing = false;
}

// Climbs to the top of the tree without stopping at the first match, so the outermost enabled
// canvas wins over nested ones; disabled canvases are passed over.
Canvas* UiSystem::RootCanvasOf(const Node& node) const {
  Canvas* root = nullptr;
  for (const Node* n = &node; n; n = n->parent())
    if (auto* c = n->GetComponent<Canvas>(); c && c->enabled()) root = c;
  return root;
}

Canvas* UiSystem::PrimaryCanvas() const {
  Canvas* first = nullptr;
  for (auto& r : ui_detail::CollectDrawRoots(_s->canvases, _s->screen())) {
    // Draw roots can include nested canvases that override sorting; those don't count here.
    if (!r.canvas->IsRootCanvas()) continue;
    if (!first) first = r.canvas;
    if (auto* sc = r.canvas->node().GetComponent<CanvasScaler>(); sc && sc->enabled()) return r.canvas;
  }
  return first;
}

float UiSystem::ScaleFactor() const {
  if (Canvas* c = PrimaryCanvas()) return c->ScaleFactor();
  // With no root canvas, a default-constructed scaler supplies the reference settings.
  CanvasScaler reference;
  return reference.ScaleFactorFor(static_cast<float>(_s->screenW), static_cast<float>(_s->screenH));
}

float UiSystem::ScaleFactor(const Node& node) const {
  Canvas* c = RootCanvasOf(node);
  return c ? c->ScaleFactor() : 1.f;
}

// ---------------------------------------------------------------- node ↔ screen

Affine2D UiSystem::NodeToScreen(const Node& node) const {
  return StateOf(node, FrameOf(node, _s->screen())).toScreen;
}

Vec2 UiSystem::ScreenPoint(const Node& node) const { return NodeToScreen(node).Apply({0, 0}); }

Vec2 UiSystem::ScreenCenter(const Node& node) const {
  auto s = StateOf(node, FrameOf(node, _s->screen()));
  return s.toScreen.Apply(s.LocalRect().Center());
}

PixelBounds UiSystem::ScreenBounds(const Node& node) const {
  auto s = StateOf(node, FrameOf(node, _s->screen()));
  return PixelBounds::Of(s.toScreen, s.LocalRect());
}

std::optional<Vec2> UiSystem::ScreenToLocal(const Node& node, Vec2 px) const {
  auto inv = NodeToScreen(node).Inverse();
  if (!inv) return std::nullopt;
  return inv->Apply(px);
}

Vec2 UiSystem::CanvasToScreen(const Node& node, Vec2 p) const {
  return FrameOf(node, _s->screen()).canvasToScreen.Apply(p);
}

Vec2 UiSystem::ScreenToCanvas(const Node& node, Vec2 px) const {
  auto inv = FrameOf(node, _s->screen()).canvasToScreen.Inverse();
  // A frame that can't be inverted gives a default Vec2, where ScreenToLocal returns empty.
  return inv ? inv->Apply(px) : Vec2{};
}

Vec2 UiSystem::CanvasPosition(const Node& node) const { return ScreenToCanvas(node, ScreenPoint(node)); }

// ---------------------------------------------------------------- world units

UiCamera UiSystem::Camera() const {
  UiCamera cam;
  cam.orthographicSize = _s->orthographicSize;
  cam.screenWidth = static_cast<float>(_s->screenW);
  cam.screenHeight = static_cast<float>(_s->screenH);
  return cam;
}

void UiSystem::SetOrthographicSize(float halfHeight) {
  // Zero, negative and NaN values leave the old size in place, because the camera divides by the
  // world height.
  if (halfHeight > 0) _s->orthographicSize = halfHeight;
}

Vec2 UiSystem::ScreenToWorld(Vec2 px) const { return Camera().ScreenToWorldPoint(px); }
Vec2 UiSystem::WorldToScreen(Vec2 w) const { return Camera().WorldToScreenPoint(w); }
Vec2 UiSystem::WorldToViewport(Vec2 w) const { return Camera().WorldToViewportPoint(w); }
Vec2 UiSystem::ViewportToWorld(Vec2 v) const { return Camera().ViewportToWorldPoint(v); }

// With orthographic size 5, a 1920-pixel-high screen and scale factor 2, this is 10 / 1920 * 2,
// about 0.0104 world units per canvas unit.
float UiSystem::WorldScale(const Node& node) const { return Camera().WorldPerPixel() * ScaleFactor(node); }

Vec2 UiSystem::WorldPosition(const Node& node) const { return ScreenToWorld(ScreenPoint(node)); }

void UiSystem::SetWorldPosition(Node& node, Vec2 world) {
  Node* parent = node.parent();
  if (!parent) return;  // a root's own space is the canvas: nothing to move it in
  // The local position is in the parent's space, so the point is converted through the parent; if
  // the parent's transform has no inverse, the node stays put.
  if (auto local = ScreenToLocal(*parent, WorldToScreen(world))) node.SetLocalPosition(*local);
}

// ---------------------------------------------------------------- keyboard

InputField* UiSystem::FocusedInputField() const { return dynamic_cast<InputField*>(_s->focus.get()); }

Component* UiSystem::KeyFocus() const {
  Component* c = _s->focus.get();
  // Filters the answer only: the stored handle is kept when the component is inactive or being
  // destroyed.
  return c && c->IsActiveAndEnabled() && !c->IsDestroying() ? c : nullptr;
}

void UiSystem::SetFocus(InputField* field) {
  // Cleared before the early return, so pressing the field that already has focus still hides the
  // ring.
  _s->focusRing = false;
  Component* current = _s->focus.get();
  if (current == field) return;
  InputField* currentField = dynamic_cast<InputField*>(current);
  _s->focus = field ? field->handle() : Handle<Component>{};
  if (currentField) currentField->OnFocusChanged(false);
  // The old field's callback may have moved the focus again, so the new field is told only if it
  // still holds it.
  if (field && FocusedInputField() == field) field->OnFocusChanged(true);
}

void UiSystem::SetKeyFocus(Component* target) {
  auto* field = dynamic_cast<InputField*>(target);
  // Any other component is treated as null and clears the focus.
  if (!field && !dynamic_cast<Button*>(target)) target = nullptr;
  Component* current = _s->focus.get();
  if (current != target) {
    InputField* currentField = dynamic_cast<InputField*>(current);
    _s->focus = target ? target->handle() : Handle<Component>{};
    if (currentField) currentField->OnFocusChanged(false);
    if (field && FocusedInputField() == field) field->OnFocusChanged(true);
  }
  // Set even when the focus did not move, so keyboard navigation to an already focused field turns
  // its ring on.
  _s->focusRing = KeyFocus() != nullptr;
}

bool UiSystem::FocusRingVisible() const { return _s->focusRing && KeyFocus() != nullptr; }

int UiSystem::AddKeyListener(std::function<void(const InputEvent&)> listener) {
  int id = ++_s->nextKeyListenerId;
  _s->keyListeners.emplace_back(id, std::move(listener));
  return id;
}

void UiSystem::RemoveKeyListener(int id) {
  auto& v = _s->keyListeners;
  v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.first == id; }), v.end());
}

float UiSystem::DragThreshold() const { return _s->dragThreshold; }
// Negative values become 0, and so does NaN, because std::max returns its first argument when the
// comparison fails.
void UiSystem::SetDragThreshold(float px) { _s->dragThreshold = std::max(0.f, px); }

bool UiSystem::IsPointerDown() const {
  for (auto& [id, p] : _s->pointers)
    if (p.down) return true;
  return false;
}

void UiSystem::Reset() {
  // Runs before the state is replaced so that a focused field still gets its focus-lost callback.
  // The canvas list is carried over because enabled canvases registered themselves earlier; key
  // listeners, pointers and settings return to defaults, and the refresh then fits the canvases to
  // the default screen.
  SetFocus(nullptr);
  auto canvases = std::move(_s->canvases);
  _s = std::make_unique<State>();
  _s->canvases = std::move(canvases);
  RefreshCanvases();
}

}  // namespace engine
