// Input routing: hit tests in draw order, press / release / click, drags with a threshold,
// wheel scrolling, keyboard focus and text input.
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/keyboard_navigation.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_system_state.h"

namespace engine {

using ui_detail::WalkState;

namespace {

// The top-most raycast target under `px` in this subtree: children are drawn after (above)
// their parent and later siblings above earlier ones, so they are asked first, in reverse.
const Node* HitInSubtree(const Node& node, const WalkState& s, Vec2 px) {
  // A non-raycast state prunes the whole subtree: the children are never visited, so none of them
  // can be hit on its own.
  if (!s.blocksRaycasts) return nullptr;
  auto& children = node.children();
  if (!children.empty()) {
    WalkState base = s;
    ui_detail::ApplyMask(base, node);
    // The mask went into the copy `base`, so it limits the children only. The node itself is
    // tested further down against the unmasked `s`.
    if (!base.clip || base.clip->Contains(px)) {
      for (size_t i = children.size(); i-- > 0;) {
        const Node& child = *children[i];
        if (!child.activeSelf() || child.IsDestroying() || ui_detail::StartsSeparateCanvas(child)) continue;
        WalkState cs = ui_detail::ChildState(base, child);
        ui_detail::ApplyGroups(cs, child);
        if (const Node* hit = HitInSubtree(child, cs, px)) return hit;
      }
    }
  }
  if (s.clip && !s.clip->Contains(px)) return nullptr;
  for (auto& c : node.components()) {
    auto* g = dynamic_cast<const Graphic*>(c.get());
    if (!g || !g->raycastTarget || !g->enabled() || g->IsDestroying()) continue;
    // The point is taken back into node space, so a rotated or scaled rectangle is tested exactly
    // rather than by its screen bounds. A transform without an inverse cannot be hit.
    auto inv = s.toScreen.Inverse();
    if (inv && s.LocalRect().Contains(inv->Apply(px))) return &node;
  }
  return nullptr;
}

// The result of a handler search: `component` and `handler` are the same object seen two ways, the
// first for handles and its node, the second for the interface calls. Both are null when nothing
// was found.
template <typename I>
struct Found {
  Component* component = nullptr;
  I* handler = nullptr;
  bool blocked = false;  // inside a canvas group that is not interactable
};

// The nearest enabled component implementing I on `hit` or above it.
template <typename I>
Found<I> FindHandler(Node* hit) {
  for (Node* n = hit; n; n = n->parent()) {
    for (auto& c : n->components()) {
      if (!c->IsActiveAndEnabled() || c->IsDestroying()) continue;
      // The search ends at the first implementer even when its group is not interactable, so a
      // blocked button inside a clickable panel swallows the press instead of passing it up. A
      // disabled component, by contrast, is skipped and the search goes on.
      if (auto* h = dynamic_cast<I*>(c.get())) return {c.get(), h, !CanvasGroup::InteractableAt(*n)};
    }
  }
  return {};
}

// Handlers are kept as handles between events and resolved at each use, because the component may
// have been disabled or destroyed since the press. Callers treat null as nobody to notify.
template <typename I>
I* AsHandler(const Handle<Component>& h) {
  Component* c = h.get();
  if (!c || !c->IsActiveAndEnabled() || c->IsDestroying()) return nullptr;
  return dynamic_cast<I*>(c);
}

}  // namespace

Node* UiSystem::HitTest(Vec2 px) {
  RefreshCanvases();
  auto roots = ui_detail::CollectDrawRoots(_s->canvases, _s->screen());
  // Roots are asked last to first, so the one drawn on top wins. The cast only undoes the const of
  // the walk.
  for (size_t i = roots.size(); i-- > 0;)
    if (const Node* hit = HitInSubtree(*roots[i].node, roots[i].state, px)) return const_cast<Node*>(hit);
  return nullptr;
}

namespace {

// Made anew for each event and holding only references. Everything a gesture must remember lives
// in `s.pointers`, where an entry is created by Down and erased by Up, so a press can span many
// Dispatch calls.
struct Router {
  UiSystem& ui;
  UiSystem::State& s;

  PointerEvent MakeEvent(const InputEvent& e, const UiSystem::State::Pointer& p, Vec2 delta, Component* receiver,
                         Node* hitNode) {
    PointerEvent ev;
    ev.pointerId = e.pointerId;
    ev.position = e.position;
    ev.delta = delta;
    ev.pressPosition = p.pressPosition;
    ev.worldPosition = ui.ScreenToWorld(e.position);
    ev.pressNode = p.pressNode.get();
    ev.hitNode = hitNode;
    ev.dragging = p.dragging;
    ev.scroll = e.scroll;
    if (receiver) {
      const Node& at = receiver->node();
      ev.canvasPosition = ui.ScreenToCanvas(at, e.position);
      float sf = ui.ScaleFactor(at);
      // Pixels become canvas units and y flips to point up: with a scale factor of 2, a delta of
      // (10, 6) becomes (5, -3).
      ev.canvasDelta = {delta.x / sf, -delta.y / sf};
    }
    return ev;
  }

  void Down(const InputEvent& e) {
    if (auto it = s.pointers.find(e.pointerId); it != s.pointers.end() && it->second.down) {
      // The release of the previous press never came (focus lost mid-gesture): finish it.
      InputEvent up = e;
      up.type = InputType::PointerUp;
      // Releasing at the last known position makes the Move inside Up see a zero delta, so no drag
      // can start from the jump to the new press.
      up.position = it->second.lastPosition;
      it->second.eligibleForClick = false;
      Up(up);
    }
    auto& p = s.pointers[e.pointerId];
    p = {};
    p.down = true;
    p.eligibleForClick = true;
    p.pressPosition = p.lastPosition = e.position;
    p.pressTime = Time().unscaledTime;
    Node* hit = ui.HitTest(e.position);
    if (hit) p.pressNode = hit->handle();
    auto press = FindHandler<IPointerHandler>(hit);
    // Press and drag are looked up separately, so a button can receive the press while an ancestor
    // receives the drag.
    auto drag = FindHandler<IDragHandler>(hit);

    // Focus follows presses: a press on an input field focuses it, any other press clears it.
    InputField* field = press.blocked ? nullptr : dynamic_cast<InputField*>(press.component);
    if (field && !field->IsInteractable()) field = nullptr;
    ui.SetFocus(field);

    if (press.component && !press.blocked) {
      p.pressHandler = press.component->handle();
      PointerEvent ev = MakeEvent(e, p, {}, press.component, hit);
      press.handler->OnPointerDown(ev);
    }
    if (drag.component && !drag.blocked) {
      p.dragHandler = drag.component->handle();
      // OnPointerDown has already run and may have disabled the drag handler, so it is resolved
      // again.
      if (auto* d = AsHandler<IDragHandler>(p.dragHandler)) {
        PointerEvent ev = MakeEvent(e, p, {}, drag.component, hit);
        d->OnInitializeDrag(ev);
      }
    }
  }

  void Move(const InputEvent& e) {
    auto it = s.pointers.find(e.pointerId);
    if (it == s.pointers.end() || !it->second.down) return;
    auto& p = it->second;
    Vec2 delta = e.position - p.lastPosition;
    if (delta.x == 0 && delta.y == 0) return;
    p.lastPosition = e.position;
    if (!p.dragging) {
      // Short moves still advance lastPosition. With a threshold of 10 and three moves of 4 along
      // one line, the third reaches 12 and begins the drag with a delta of 4; the full distance
      // follows from pressPosition.
      if ((e.position - p.pressPosition).Length() < s.dragThreshold) return;
      p.longPressed = true;  // a pointer that moved away is no long press
      IDragHandler* d = AsHandler<IDragHandler>(p.dragHandler);
      // Without a drag handler the press stays eligible for a click, however far it wandered.
      if (!d) return;
      p.dragging = true;
      p.eligibleForClick = false;
      Node* hit = nullptr;  // not needed for drags; avoid a hit test per move
      PointerEvent begin = MakeEvent(e, p, delta, p.dragHandler.get(), hit);
      d->OnBeginDrag(begin);
    }
    // The move that begins a drag also delivers OnDrag with the same delta. The handler is
    // resolved again because OnBeginDrag may have disabled it.
    if (IDragHandler* d = AsHandler<IDragHandler>(p.dragHandler)) {
      PointerEvent ev = MakeEvent(e, p, delta, p.dragHandler.get(), nullptr);
      d->OnDrag(ev);
    }
  }

  void Up(const InputEvent& e) {
    auto it = s.pointers.find(e.pointerId);
    if (it == s.pointers.end() || !it->second.down) return;
    Move(e);  // the release position counts as the last move
    auto& p = s.pointers[e.pointerId];
    Vec2 delta = e.position - p.lastPosition;
    // Cleared before any release handler runs: if one throws, the entry survives, but later moves
    // and releases ignore it and the next Down resets it.
    p.down = false;
    Node* hit = ui.HitTest(e.position);
    if (auto* h = AsHandler<IPointerHandler>(p.pressHandler)) {
      PointerEvent ev = MakeEvent(e, p, delta, p.pressHandler.get(), hit);
      h->OnPointerUp(ev);
    }
    if (p.eligibleForClick && !p.dragging) {
      auto release = FindHandler<IPointerHandler>(hit);
      // Components are compared, not nodes, so pressing a button's label and releasing over its
      // icon is still a click. OnPointerUp, above, is sent wherever the release lands.
      if (release.component && !release.blocked && release.component == p.pressHandler.get()) {
        PointerEvent ev = MakeEvent(e, p, delta, release.component, hit);
        release.handler->OnPointerClick(ev);
      }
    }
    if (p.dragging) {
      if (auto* d = AsHandler<IDragHandler>(p.dragHandler)) {
        PointerEvent ev = MakeEvent(e, p, delta, p.dragHandler.get(), hit);
        d->OnEndDrag(ev);
      }
    }
    s.pointers.erase(e.pointerId);
  }

  // A secondary click, or a press held still long enough: the nearest context-menu handler.
  bool ContextMenu(Vec2 position, Node* hit, const UiSystem::State::Pointer* held) {
    // Returns true only when a handler was called, which LongPresses uses to cancel the click.
    // `held` is null for a secondary click, and a blank pointer then stands in for the press.
    auto found = FindHandler<IContextMenuHandler>(hit);
    if (!found.component || found.blocked) return false;
    UiSystem::State::Pointer none;
    none.pressPosition = position;
    InputEvent at;
    at.position = position;
    PointerEvent ev = MakeEvent(at, held ? *held : none, {}, found.component, hit);
    found.handler->OnContextMenu(ev);
    return true;
  }

  // A motionless pointer sends no events, so this works from elapsed time and depends on Dispatch
  // being called regularly, even with an empty list.
  void LongPresses() {
    double now = Time().unscaledTime;
    for (auto& [id, p] : s.pointers) {
      if (!p.down || p.dragging || p.longPressed || now - p.pressTime < UiSystem::kLongPressSeconds) continue;
      // Set before the handler search, so each press is tried once, whether or not a menu handler
      // exists or throws.
      p.longPressed = true;
      if (ContextMenu(p.lastPosition, p.pressNode.get(), &p)) p.eligibleForClick = false;
    }
  }

  void Scroll(const InputEvent& e) {
    Node* hit = ui.HitTest(e.position);
    auto found = FindHandler<IScrollHandler>(hit);
    if (!found.component || found.blocked) return;
    // The wheel belongs to no press, so the event gets a blank pointer and a zero delta; the
    // amount travels in `scroll`.
    UiSystem::State::Pointer none;
    none.pressPosition = e.position;
    PointerEvent ev = MakeEvent(e, none, {}, found.component, hit);
    found.handler->OnScroll(ev);
  }

  void Key(const InputEvent& e) {
    // The focused thing first: a field keeps its arrows, a focused button takes Enter / Space.
    if (InputField* f = ui.FocusedInputField(); f && f->HandleKey(e)) return;
    if (e.key == "Tab" && !e.ctrl && !e.alt) {
      ui.MoveFocus(e.shift);
      return;
    }
    if (auto* b = dynamic_cast<Button*>(ui.KeyFocus())) {
      if (e.key == "Return" || e.key == "Keypad Enter" || e.key == "Space") {
        b->Click();
        return;
      }
      if (e.key == "Escape" || e.key == "Back") ui.SetKeyFocus(nullptr);  // and back still happens
    }
    if (ui_detail::ScrollByKey(ui, s, e)) return;
    auto listeners = s.keyListeners;  // listeners may add or remove listeners
    for (auto& [id, fn] : listeners) {
      // Caught per listener, so one that throws does not keep the key from the rest.
      try {
        fn(e);
      } catch (const std::exception& ex) {
        Log::Error("UI key listener threw on key {}: {}", e.key, ex.what());
      }
    }
  }
};

}  // namespace

void UiSystem::Dispatch(const std::vector<InputEvent>& events) {
  RefreshCanvases();
  for (const InputEvent& e : events) {
    Router r{*this, *_s};
    // Caught per event, so a throwing handler does not lose the remaining input of the batch.
    try {
      switch (e.type) {
        case InputType::PointerDown: r.Down(e); break;
        case InputType::PointerMove: r.Move(e); break;
        case InputType::PointerUp: r.Up(e); break;
        case InputType::Scroll: r.Scroll(e); break;
        case InputType::KeyDown: r.Key(e); break;
        case InputType::KeyUp: break;
        case InputType::TextInput:
          if (InputField* f = FocusedInputField()) f->CommitText(e.text);
          break;
        case InputType::TextEditing:
          if (InputField* f = FocusedInputField()) f->SetComposition(e.text, e.cursor);
          break;
        case InputType::ContextMenu: r.ContextMenu(e.position, HitTest(e.position), nullptr); break;
      }
      if (e.type == InputType::PointerDown || e.type == InputType::PointerMove || e.type == InputType::PointerUp ||
          e.type == InputType::Scroll || e.type == InputType::ContextMenu) {
        // Recorded after routing, so handlers still see the previous position here, and an event
        // whose handler threw leaves it unchanged.
        _s->lastPointer = e.position;
        _s->hasPointer = true;
      }
    } catch (const std::exception& ex) {
      Log::Error("UI event handler threw: {}", ex.what());
    }
  }
  try {
    Router{*this, *_s}.LongPresses();
  } catch (const std::exception& ex) {
    Log::Error("UI context menu handler threw: {}", ex.what());
  }
}

}  // namespace engine
