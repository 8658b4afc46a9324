/*
 * Implements a tree in which parents own their children and nodes own their components, along with
 * activation, path lookup, cloning and rectangle transforms. Only a root holds the scene pointer;
 * other nodes reach it by climbing. Attaching, detaching and SetActive all end in PropagateActive,
 * which updates the cached active state down the tree and fires the component callbacks. Destroy
 * merely marks and queues an object, so it stays in the tree for the time being. Transforms are
 * computed on demand from the parent chain, and version counters let callers notice changes.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <charconv>

#include "engine/core/log.h"
#include "engine/scene/destroy_queue.h"
#include "engine/scene/scene.h"

namespace engine {

// ---------------------------------------------------------------- Component

Component::~Component() = default;

// A component that is merely queued for destruction still counts as active; _destroyed is what
// ends that.
bool Component::IsActiveAndEnabled() const { return _enabled && _node && _node->activeInHierarchy() && !_destroyed; }

void Component::SetEnabled(bool on) {
  if (_enabled == on) return;
  _enabled = on;
  // On an inactive node only the flag changes, and RunAwakeAndEnable makes the calls once the node
  // becomes active.
  if (!_node || !_node->activeInHierarchy() || _destroyed) return;
  if (on) {
    if (!_awoken) { _awoken = true; Awake(); }
    // _enabled is tested again because Awake may have switched the component off. The call flags
    // are set before the callbacks, so a nested call cannot run the same callback twice.
    if (!_enabledCalled && _enabled) { _enabledCalled = true; OnEnable(); }
  } else if (_enabledCalled) {
    _enabledCalled = false;
    OnDisable();
  }
}

void Component::Destroy() {
  if (_destroying) return;
  _destroying = true;
  detail::QueueDestroy(this);
}

// ---------------------------------------------------------------- CloneMap

Node* CloneMap::Find(const Node* old) const {
  // A node outside the cloned tree gives nullptr, which tells RemapAfterClone that the reference
  // has no counterpart in the copy.
  for (auto& [o, n] : pairs)
    if (o == old) return n;
  return nullptr;
}

// ---------------------------------------------------------------- Node

Node::Node(std::string name) : _name(std::move(name)) {}

Node::~Node() {
  // Children first, then components, each told once; weak handles die with the tokens.
  _children.clear();
  _components.clear();
}

Scene* Node::scene() const {
  const Node* n = this;
  while (n->_parent) n = n->_parent;
  return n->_scene;
}

Node* Node::AddChild(std::string name) { return AdoptChild(std::make_unique<Node>(std::move(name))); }

// The child must not be null. It is linked in before PropagateActive runs, so its Awake and
// OnEnable callbacks already see the new parent.
Node* Node::AdoptChild(std::unique_ptr<Node> child) {
  Node* raw = child.get();
  raw->_parent = this;
  raw->_scene = nullptr;
  _children.push_back(std::move(child));
  raw->PropagateActive(_activeInHierarchy);
  raw->MarkDirty();
  return raw;
}

// Hands ownership to the caller, who must keep or adopt the result, or the subtree is freed. A
// node with neither parent nor scene gives nullptr. OnDisable runs after the unlinking, so
// callbacks on a former child find no parent.
std::unique_ptr<Node> Node::Detach() {
  std::unique_ptr<Node> self;
  if (_parent) {
    auto& sib = _parent->_children;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
    if (it == sib.end()) return nullptr;
    self = std::move(*it);
    sib.erase(it);
    _parent = nullptr;
  } else if (_scene) {
    self = _scene->DetachRoot(this);
  }
  if (self) PropagateActive(false);
  return self;
}

void Node::SetParent(Node* newParent, bool keepWorld) {
  // The last two tests prevent a cycle, in which a node would own itself.
  if (!newParent || newParent == _parent || newParent == this || newParent->IsDescendantOf(this)) return;
  // Has to be read before Detach, since it depends on the old ancestors. An active node gets
  // OnDisable and then, under an active parent, OnEnable, but no second Awake.
  Vec2 world = RootPosition();
  auto self = Detach();
  if (!self) return;
  newParent->AdoptChild(std::move(self));
  if (keepWorld) {
    // Only the position is kept, not the rotation or scale. If the new parent's transform has no
    // inverse, for example at zero scale, the local position stays as it was.
    if (auto inv = newParent->LocalToRoot().Inverse()) SetLocalPosition(inv->Apply(world));
  }
}

int Node::SiblingIndex() const {
  if (!_parent) return 0;
  auto& sib = _parent->_children;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Node::SetSiblingIndex(int index) {
  if (!_parent) return;
  auto& sib = _parent->_children;
  int cur = SiblingIndex();
  // The index is the final place, counted after removal: moving A to 2 in A B C D gives B C A D.
  // Values out of range go to the nearest end.
  index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  if (index == cur) return;
  auto self = std::move(sib[cur]);
  sib.erase(sib.begin() + cur);
  sib.insert(sib.begin() + index, std::move(self));
}

bool Node::IsDescendantOf(const Node* ancestor) const {
  for (const Node* p = _parent; p; p = p->_parent)
    if (p == ancestor) return true;
  return false;
}

Node* Node::FindChild(std::string_view name) const {
  for (auto& c : _children)
    if (c->_name == name) return c.get();
  return nullptr;
}

Node* Node::FindDeep(std::string_view name, int nth) const {
  Node* found = nullptr;
  int seen = 0;
  // Pre-order over descendants (not this node).
  std::function<bool(const Node&)> walk = [&](const Node& n) {
    for (auto& c : n._children) {
      // seen grows only on a name match, so nth counts matches from 0 in visiting order. Returning
      // false unwinds the whole walk.
      if (c->_name == name && seen++ == nth) {
        found = c.get();
        return false;
      }
      if (!walk(*c)) return false;
    }
    return true;
  };
  walk(*this);
  return found;
}

namespace {
// One path segment: a name, optionally with a selector — `[N]` (the N-th match depth-first),
// `[active:N]` (the N-th match active in the hierarchy) or `[active:last]`.
struct Segment {
  // Points into the path passed to Find, so a segment must not outlive that string.
  std::string_view name;
  int index = -1;       // -1: no selector
  bool active = false;  // count only matches active in the hierarchy
  bool last = false;    // the last counted match instead of the N-th
  bool selects() const { return index >= 0 || last; }
};

// Reads "N", "active:N" or "active:last" into `s`; false when the text is none of them.
bool ParseSelector(std::string_view sel, Segment& s) {
  constexpr std::string_view kActive = "active:";
  if (sel.starts_with(kActive)) {
    s.active = true;
    sel.remove_prefix(kActive.size());
    if (sel == "last") {
      s.last = true;
      return true;
    }
  }
  int n = 0;
  auto [end, ec] = std::from_chars(sel.data(), sel.data() + sel.size(), n);
  // The number must fill the whole selector, so an empty text, \"2x\" and \"-1\" are all refused.
  if (ec != std::errc() || end != sel.data() + sel.size() || n < 0) return false;
  s.index = n;
  return true;
}

std::vector<Segment> SplitPath(std::string_view path) {
  std::vector<Segment> out;
  size_t start = 0;
  // Empty pieces are dropped, so \"/a//b/\" gives a and b. The last step sets start to size + 1,
  // which ends the loop.
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (!seg.empty()) {
      Segment s{seg};
      if (seg.back() == ']') {
        size_t open = seg.rfind('[');
        // Parsed into a spare segment because ParseSelector may set active and then fail. On
        // failure the brackets stay part of the name: \"Slot[x]\" looks for a node called exactly
        // that.
        Segment parsed{seg};
        if (open != std::string_view::npos && ParseSelector(seg.substr(open + 1, seg.size() - open - 2), parsed)) {
          s = parsed;
          s.name = seg.substr(0, open);
        }
      }
      out.push_back(s);
    }
    start = end + 1;
  }
  return out;
}

// The descendant of `from` a selecting segment picks, depth-first (pre-order).
Node* Select(const Node* from, const Segment& s) {
  if (!s.active && !s.last) return from->FindDeep(s.name, s.index);
  Node* picked = nullptr;
  int seen = 0;
  std::function<bool(const Node&)> walk = [&](const Node& n) {
    for (size_t i = 0; i < n.ChildCount(); ++i) {
      Node* c = n.Child(i);
      if (c->name() == s.name && (!s.active || c->activeInHierarchy())) {
        picked = c;
        if (!s.last && seen++ == s.index) return false;
      }
      if (!walk(*c)) return false;
    }
    return true;
  };
  bool stopped = !walk(*from);
  // Each match overwrites picked, which is right for `last`. For a number, picked may hold an
  // earlier match: with three matches and index 5 the walk ends unstopped on the third, and the
  // answer must be nullptr.
  return s.last || stopped ? picked : nullptr;
}

Node* ResolveRelative(const Node* from, const std::vector<Segment>& segs, size_t i);

// One segment from `from`: a direct child by name (or the match its selector picks).
Node* StepChild(const Node* from, const Segment& s) {
  if (s.selects()) return Select(from, s);
  return from->FindChild(s.name);
}

Node* ResolveRelative(const Node* from, const std::vector<Segment>& segs, size_t i) {
  const Node* cur = from;
  for (; i < segs.size(); ++i) {
    cur = StepChild(cur, segs[i]);
    if (!cur) return nullptr;
  }
  return const_cast<Node*>(cur);
}

// The rest of the path from `cur` (each segment may itself be found depth-first).
Node* ResolveRest(Node* cur, const std::vector<Segment>& segs) {
  // Starts at 1 because cur already matches segment 0. The deep search takes its first match and
  // does not go back to try another if a later segment fails.
  for (size_t i = 1; cur && i < segs.size(); ++i) {
    Node* next = StepChild(cur, segs[i]);
    if (!next && !segs[i].selects()) next = cur->FindDeep(segs[i].name);
    cur = next;
  }
  return cur;
}
}  // namespace

Node* Node::Find(std::string_view path) const {
  auto segs = SplitPath(path);
  if (segs.empty()) return nullptr;
  // The exact path wins over the looser search. From a root holding Window/Panel/Row/Label,
  // \"Panel/Label\" fails here, but the walk below finds Panel and then Label deeper inside it.
  if (Node* n = ResolveRelative(this, segs, 0)) return n;
  // Depth-first: the first descendant named like the first segment from which the rest
  // of the path resolves (each segment after the first may itself be found depth-first).
  // A selector on the first segment picks that one match, and the rest must resolve from it.
  const Segment& first = segs[0];
  if (first.selects()) return ResolveRest(Select(this, first), segs);
  Node* result = nullptr;
  std::function<bool(const Node&)> walk = [&](const Node& n) {
    for (auto& c : n._children) {
      if (c->_name == first.name) {
        if (Node* cur = ResolveRest(c.get(), segs)) {
          result = cur;
          return false;
        }
      }
      if (!walk(*c)) return false;
    }
    return true;
  };
  walk(*this);
  return result;
}

std::string Node::Path() const {
  if (!_parent) return _name;
  return _parent->Path() + "/" + _name;
}

void Node::SetActive(bool on) {
  if (_activeSelf == on) return;
  _activeSelf = on;
  // A root has no parent to ask, so belonging to a scene stands in for an active one.
  bool parentActive = _parent ? _parent->_activeInHierarchy : (_scene != nullptr);
  PropagateActive(parentActive);
}

void Node::PropagateActive(bool parentActive) {
  bool now = parentActive && _activeSelf && !_destroying;
  // Stopping when nothing changed keeps callbacks to real transitions. A node enables before its
  // children and disables after them.
  if (now == _activeInHierarchy) return;
  _activeInHierarchy = now;
  if (now) {
    RunAwakeAndEnable();
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->PropagateActive(true);
  } else {
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->PropagateActive(false);
    RunDisable();
  }
}

void Node::RunAwakeAndEnable() {
  // Index loop: a callback may add components to this node.
  for (size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i].get();
    if (c->_destroyed || c->_destroying) continue;
    if (!c->_awoken) {
      c->_awoken = true;
      c->Awake();
    }
    if (!_activeInHierarchy) return;  // Awake deactivated the node
    // A disabled component gets Awake but no OnEnable; that waits for SetEnabled.
    if (c->_enabled && !c->_enabledCalled) {
      c->_enabledCalled = true;
      c->OnEnable();
    }
  }
}

void Node::RunDisable() {
  for (size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i].get();
    if (c->_enabledCalled) {
      // _enabled is left alone, so the component gets OnEnable again when the node is next
      // activated.
      c->_enabledCalled = false;
      c->OnDisable();
    }
  }
}

Component* Node::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->_node = this;
  _components.push_back(std::move(c));
  // On an inactive node both callbacks wait for activation. The component is already in the list,
  // so Awake can find it and its siblings.
  if (_activeInHierarchy) {
    raw->_awoken = true;
    raw->Awake();
    if (raw->_enabled && _activeInHierarchy && !raw->_enabledCalled) {
      raw->_enabledCalled = true;
      raw->OnEnable();
    }
  }
  return raw;
}

void Node::VisitDepthFirst(const std::function<bool(const Node&)>& fn) const {
  // Returning false skips this subtree only; siblings are still visited.
  if (!fn(*this)) return;
  for (size_t i = 0; i < _children.size(); ++i) _children[i]->VisitDepthFirst(fn);
}

void Node::Destroy() {
  if (_destroying) return;
  _destroying = true;
  detail::QueueDestroy(this);
}

std::unique_ptr<Node> Node::Clone() const {
  CloneMap map;
  std::function<std::unique_ptr<Node>(const Node&)> copy = [&](const Node& src) {
    auto n = std::make_unique<Node>(src._name);
    n->_rect = src._rect;
    n->_activeSelf = src._activeSelf;
    map.pairs.emplace_back(&src, n.get());
    for (auto& c : src._components) {
      if (c->_destroying) continue;
      auto cc = c->Clone();
      if (!cc) {
        Log::Warning("clone of '{}' skips a component that cannot be cloned ({})", src._name, c->TypeName());
        continue;
      }
      cc->_node = n.get();
      // The copy starts its own lifecycle, whatever the component's Clone carried over. No
      // callbacks run while cloning.
      cc->_awoken = cc->_started = cc->_enabledCalled = cc->_destroying = cc->_destroyed = false;
      n->_components.push_back(std::move(cc));
    }
    for (auto& ch : src._children) {
      if (ch->_destroying) continue;
      auto child = copy(*ch);
      child->_parent = n.get();
      n->_children.push_back(std::move(child));
    }
    return n;
  };
  auto root = copy(*this);
  // Remapping waits until the whole tree is copied, since a component may refer to a node that is
  // copied after it.
  for (auto& [old, neu] : map.pairs)
    for (auto& c : neu->_components) c->RemapAfterClone(map);
  return root;
}

// ---------------------------------------------------------------- transform

Vec2 Node::ParentSize() const { return _parent ? _parent->Size() : Vec2{0, 0}; }
// A root is laid out as if in a parent of zero size with a centred pivot.
Vec2 Node::ParentPivot() const { return _parent ? _parent->_rect.pivot : Vec2{0.5f, 0.5f}; }

Vec2 Node::Size() const { return _rect.Size(ParentSize()); }

Rect Node::LocalRect() const {
  Vec2 s = Size();
  // The pivot is the origin: a 200 × 100 node with pivot (0.5, 0) gives x = -100, y = 0.
  return {-_rect.pivot.x * s.x, -_rect.pivot.y * s.y, s.x, s.y};
}

Vec2 Node::LocalPosition() const {
  if (!_parent) return _rect.anchoredPosition;
  return _rect.LocalPosition(ParentSize(), ParentPivot());
}

void Node::SetLocalPosition(Vec2 p) {
  MarkDirty();
  if (!_parent) {
    _rect.anchoredPosition = p;
    return;
  }
  _rect.SetLocalPosition(p, ParentSize(), ParentPivot());
}

void Node::SetSize(Vec2 size) {
  MarkDirty();
  _rect.SetSize(size, ParentSize());
}

Affine2D Node::LocalToRoot() const {
  // The root's own position, rotation and scale are left out, so results are in the root's local
  // space. With a parent at (100, 50) scaled by 2, a child at (10, 0) has its origin at (120, 50).
  if (!_parent) return Affine2D{};
  return _parent->LocalToRoot() * Affine2D::TRS(LocalPosition(), _rect.rotation, _rect.localScale);
}

Vec2 Node::RootCenter() const { return LocalToRoot().Apply(LocalRect().Center()); }

void Node::RootCorners(Vec2 out[4]) const {
  Affine2D m = LocalToRoot();
  Rect r = LocalRect();
  // The corners go round the edge in order, so neighbours in the array share a side even when
  // rotated.
  out[0] = m.Apply({r.x, r.y});
  out[1] = m.Apply({r.x, r.yMax()});
  out[2] = m.Apply({r.xMax(), r.yMax()});
  out[3] = m.Apply({r.xMax(), r.y});
}

void Node::MarkDirty() { ++_version; }

uint64_t Node::LayoutVersion() const {
  uint64_t v = 0;
  // MarkDirty bumps one node only, and summing the chain lets descendants see it: versions 3, 2
  // and 1 give 6, and 7 after a change to any one of them.
  for (const Node* n = this; n; n = n->_parent) v += n->_version;
  return v;
}

}  // namespace engine
