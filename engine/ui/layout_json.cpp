/*
 * Turns JSON text into a node tree in two stages. Parse checks the structure and yields a
 * LayoutDescription, plain data that Build reads without changing. Build creates the nodes,
 * fetches nested layouts through the callback and attaches components once the whole tree stands.
 * Structural mistakes are logged and abandon the result, while a wrongly typed optional field is
 * logged and left at its default. Paths recorded during parsing travel with the data, so that
 * errors found while building can still name their place in the JSON.
 */
#include "engine/ui/layout_json.h"

#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/json_nesting.h"
#include "engine/core/log.h"
#include "engine/ui/component_registry.h"

namespace engine {

using json = nlohmann::json;

namespace {

// An empty optional means the key was not given, which differs from a given zero: ApplyRect leaves
// such a value as the node already has it, including what a nested layout set on its root.
struct RectDesc {
  bool stretch = false;
  std::optional<Vec2> anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale;
  std::optional<float> rotation;
};

// Keeps the component's JSON object unread, because which fields it has is known only to the
// type's creator in the registry.
struct ComponentDesc {
  std::string type;
  json fields;
  std::string path;
};

// One node as written. hasName tells a missing name from an empty one, which decides whether the
// root of a nested layout keeps its own name; nested is empty for an ordinary node.
struct NodeDesc {
  std::string name;
  bool hasName = false;
  std::optional<bool> active;
  RectDesc rect;
  std::vector<ComponentDesc> components;
  std::vector<NodeDesc> children;
  std::string nested;
  std::string path;
};

// The root's path is empty so that appending "/children/0" yields a single slash; messages show it
// as "/".
std::string PathOr(const std::string& p) { return p.empty() ? "/" : p; }

const char* TypeOf(const json& j) { return j.type_name(); }

// Takes [x, y] or an object with numeric x and y. Anything else gives nullopt without a message,
// leaving the report to the caller, who knows the key.
std::optional<Vec2> AsVec2(const json& j) {
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
    return Vec2{j[0].get<float>(), j[1].get<float>()};
  if (j.is_object() && j.contains("x") && j.contains("y") && j["x"].is_number() && j["y"].is_number())
    return Vec2{j["x"].get<float>(), j["y"].get<float>()};
  return std::nullopt;
}

std::optional<Color> AsColor(const json& j) {
  if (j.is_string()) return Color::Parse(j.get<std::string>());
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha starts at 1, so [1, 0, 0] becomes an opaque red.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return std::nullopt;
      v[i] = j[i].get<float>();
    }
    return Color{v[0], v[1], v[2], v[3]};
  }
  return std::nullopt;
}

}  // namespace

// The name doubles as the identity that Builder compares to detect layouts nesting themselves.
struct LayoutDescription {
  std::string name;
  NodeDesc root;
};

namespace layout_detail {
namespace {

// ---------------------------------------------------------------- component fields

class JsonReader final : public PropertyReader {
 public:
  // Holds the fields by reference and the layout name as a view, so both must outlive the reader.
  // AttachComponents keeps one only while it creates a single component.
  JsonReader(const json& fields, std::string_view layout, std::string path)
      : _fields(fields), _layout(layout), _path(std::move(path)) {}

  // Asking through Has also marks the key as read, so a key that is merely probed is not reported
  // as unknown.
  bool Has(std::string_view key) const override { return Find(key) != nullptr; }

  std::string GetString(std::string_view key, std::string def) const override {
    const json* j = Find(key);
    if (!j) return def;
    if (j->is_string()) return j->get<std::string>();
    if (j->is_number()) return j->dump();  // a number where text is wanted ("text": 42)
    // The comma operator logs first and then yields the default; the other getters end the same
    // way.
    return Wrong(key, "text", *j), def;
  }
  float GetFloat(std::string_view key, float def) const override {
    const json* j = Find(key);
    if (!j) return def;
    if (j->is_number()) return j->get<float>();
    return Wrong(key, "a number", *j), def;
  }
  int GetInt(std::string_view key, int def) const override {
    const json* j = Find(key);
    if (!j) return def;
    if (j->is_number_integer()) return j->get<int>();
    if (j->is_number_float()) {
      // 3.0 is accepted as 3, while 3.5 is reported and replaced by the default.
      double d = j->get<double>();
      // Range first: converting an out-of-range value to int is undefined.
      if (d >= INT_MIN && d <= INT_MAX && d == std::trunc(d)) return static_cast<int>(d);
    }
    return Wrong(key, "a whole number", *j), def;
  }
  bool GetBool(std::string_view key, bool def) const override {
    const json* j = Find(key);
    if (!j) return def;
    if (j->is_boolean()) return j->get<bool>();
    return Wrong(key, "true or false", *j), def;
  }
  Color GetColor(std::string_view key, Color def) const override {
    const json* j = Find(key);
    if (!j) return def;
    if (auto c = AsColor(*j)) return *c;
    return Wrong(key, "a colour (\"#rrggbb\", \"#rrggbbaa\", a name or [r, g, b, a])", *j), def;
  }
  Vec2 GetVec2(std::string_view key, Vec2 def) const override {
    const json* j = Find(key);
    if (!j) return def;
    if (auto v = AsVec2(*j)) return *v;
    return Wrong(key, "[x, y]", *j), def;
  }
  std::vector<std::string> GetStringList(std::string_view key) const override {
    const json* j = Find(key);
    if (!j) return {};
    // A lone text counts as a list of one. In an array, a single entry of another type empties the
    // whole result instead of giving a partial list.
    if (j->is_string()) return {j->get<std::string>()};
    std::vector<std::string> out;
    if (j->is_array()) {
      for (auto& e : *j) {
        if (!e.is_string()) return Wrong(key, "a list of texts", *j), std::vector<std::string>{};
        out.push_back(e.get<std::string>());
      }
      return out;
    }
    return Wrong(key, "a list of texts", *j), out;
  }
  std::vector<float> GetFloatList(std::string_view key) const override {
    const json* j = Find(key);
    if (!j) return {};
    // Unlike the text list, a lone number is not taken as a list of one and is reported.
    std::vector<float> out;
    if (j->is_array()) {
      for (auto& e : *j) {
        if (!e.is_number()) return Wrong(key, "a list of numbers", *j), std::vector<float>{};
        out.push_back(e.get<float>());
      }
      return out;
    }
    return Wrong(key, "a list of numbers", *j), out;
  }
  // Returns the position in `names`, matched exactly and with case, or takes an integer that is a
  // valid position: for names Left and Right, both "Right" and 1 give 1. Other values share the
  // error below, which lists the choices.
  int GetEnum(std::string_view key, std::initializer_list<std::string_view> names, int def) const override {
    const json* j = Find(key);
    if (!j) return def;
    if (j->is_string()) {
      std::string v = j->get<std::string>();
      int i = 0;
      for (auto n : names) {
        if (n == v) return i;
        ++i;
      }
    } else if (j->is_number_integer()) {
      int v = j->get<int>();
      if (v >= 0 && v < static_cast<int>(names.size())) return v;
    }
    std::string expected = "one of";
    for (auto n : names) expected.append(" ").append(n);
    return Wrong(key, expected, *j), def;
  }
  void Error(std::string_view key, std::string_view message) const override {
    Log::Error("layout '{}': {}/{}: {}", _layout, _path, key, message);
  }
  std::string Where() const override { return "layout '" + std::string(_layout) + "' at " + PathOr(_path); }

  // Keys nobody asked for: most likely typos.
  void WarnUnread(std::string_view type) const {
    // Only meaningful after the component has been created, since _read fills up as the creator
    // asks for its fields. "type" was consumed by the parser, and keys starting with "_" are left
    // for notes.
    for (auto& [k, v] : _fields.items())
      if (k != "type" && !k.starts_with("_") && _read.find(k) == _read.end())
        Log::Warning("layout '{}': {}/{}: unknown field of {} (ignored)", _layout, _path, k, type);
  }

 private:
  const json* Find(std::string_view key) const {
    std::string k(key);
    // Recorded whether or not the key exists. The getters are const, which is why _read is
    // mutable.
    _read.insert(k);
    auto it = _fields.find(k);
    return it == _fields.end() ? nullptr : &*it;
  }
  void Wrong(std::string_view key, std::string_view expected, const json& got) const {
    std::string shown = got.dump();
    // Long values are cut to 40 bytes, 37 plus the dots, to keep the message readable.
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    Log::Error("layout '{}': {}/{}: expected {}, got {} {}; using the default", _layout, _path, key, expected,
               TypeOf(got), shown);
  }
  const json& _fields;
  std::string_view _layout;
  std::string _path;
  mutable std::set<std::string, std::less<>> _read;
};

// ---------------------------------------------------------------- parsing

class Parser {
 public:
  explicit Parser(std::string_view layout) : _layout(layout) {}
  // Cleared by Fail but not by FieldError: that is the line between errors that reject the layout
  // and those that fall back to a default.
  bool ok = true;

  void Fail(const std::string& path, const std::string& msg) {
    Log::Error("layout '{}': {}: {}", _layout, PathOr(path), msg);
    ok = false;
  }
  void FieldError(const std::string& path, const std::string& key, const char* expected, const json& got) {
    Log::Error("layout '{}': {}/{}: expected {}, got {}; using the default", _layout, path, key, expected, TypeOf(got));
  }

  // Leaves `out` untouched when the key is missing or malformed, so a value set earlier, such as
  // one from "anchor", survives.
  void ParseVec2(const json& j, const std::string& path, const char* key, std::optional<Vec2>& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (auto v = AsVec2(*it)) out = v;
    else FieldError(path, key, "[x, y]", *it);
  }

  // Fills `out` from one JSON object and recurses into its children. The first structural error
  // returns false up through all levels, so a caller must not use a half-filled description.
  bool ParseNode(const json& j, const std::string& path, NodeDesc& out) {
    out.path = path;
    if (!j.is_object()) {
      Fail(path, std::string("a node must be an object, got ") + TypeOf(j));
      return false;
    }
    static const std::set<std::string, std::less<>> kKeys = {
        "name", "active", "layout", "children", "components", "stretch", "anchor", "anchorMin", "anchorMax",
        "pivot", "anchoredPosition", "sizeDelta", "scale", "rotation"};
    for (auto& [k, v] : j.items())
      if (!kKeys.count(k) && !k.starts_with("_"))
        Log::Warning("layout '{}': {}/{}: unknown node key (ignored)", _layout, path, k);

    if (auto it = j.find("name"); it != j.end()) {
      if (it->is_string()) {
        out.name = it->get<std::string>();
        out.hasName = true;
      } else {
        FieldError(path, "name", "text", *it);
      }
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (it->is_boolean()) out.active = it->get<bool>();
      else FieldError(path, "active", "true or false", *it);
    }
    if (auto it = j.find("layout"); it != j.end()) {
      if (it->is_string() && !it->get<std::string>().empty()) {
        out.nested = it->get<std::string>();
      } else {
        // An unusable layout name is fatal, because the node's content would be missing without
        // it.
        Fail(path + "/layout", "expected the name of a layout");
        return false;
      }
    }
    RectDesc& r = out.rect;
    if (auto it = j.find("stretch"); it != j.end()) {
      if (it->is_boolean()) r.stretch = it->get<bool>();
      else FieldError(path, "stretch", "true or false", *it);
    }
    // "anchor" sets both corners and is read first, so the specific keys can override it: anchor
    // [0, 1] with anchorMax [1, 1] gives (0, 1) and (1, 1).
    std::optional<Vec2> anchor;
    ParseVec2(j, path, "anchor", anchor);
    if (anchor) r.anchorMin = r.anchorMax = anchor;
    ParseVec2(j, path, "anchorMin", r.anchorMin);
    ParseVec2(j, path, "anchorMax", r.anchorMax);
    ParseVec2(j, path, "pivot", r.pivot);
    ParseVec2(j, path, "anchoredPosition", r.anchoredPosition);
    ParseVec2(j, path, "sizeDelta", r.sizeDelta);
    if (auto it = j.find("scale"); it != j.end()) {
      // A single number scales both axes: 2 becomes (2, 2).
      if (it->is_number()) r.scale = Vec2{it->get<float>(), it->get<float>()};
      else ParseVec2(j, path, "scale", r.scale);
    }
    if (auto it = j.find("rotation"); it != j.end()) {
      if (it->is_number()) r.rotation = it->get<float>();
      else FieldError(path, "rotation", "a number (degrees)", *it);
    }

    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) {
        Fail(path + "/components", std::string("expected a list of components, got ") + TypeOf(*it));
        return false;
      }
      for (size_t i = 0; i < it->size(); ++i) {
        const json& c = (*it)[i];
        std::string cpath = path + "/components/" + std::to_string(i);
        if (!c.is_object()) {
          Fail(cpath, std::string("a component must be an object, got ") + TypeOf(c));
          return false;
        }
        auto t = c.find("type");
        if (t == c.end() || !t->is_string() || t->get<std::string>().empty()) {
          Fail(cpath, "a component needs a \"type\"");
          return false;
        }
        // The object is copied, since the parsed JSON is gone once Parse returns while the
        // description lives on.
        out.components.push_back({t->get<std::string>(), c, cpath});
      }
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) {
        Fail(path + "/children", std::string("expected a list of nodes, got ") + TypeOf(*it));
        return false;
      }
      // Sized before the loop so that each child is parsed in place and its reference stays valid
      // during the recursion.
      out.children.resize(it->size());
      for (size_t i = 0; i < it->size(); ++i)
        if (!ParseNode((*it)[i], path + "/children/" + std::to_string(i), out.children[i])) return false;
    }
    return true;
  }

 private:
  std::string_view _layout;
};

// ---------------------------------------------------------------- building

void ApplyRect(Node& n, const RectDesc& d) {
  RectTransform& rt = n.rect();
  // Stretch goes first so that explicit anchors, position or size given beside it take precedence.
  if (d.stretch) rt.Stretch();
  if (d.anchorMin) rt.anchorMin = *d.anchorMin;
  if (d.anchorMax) rt.anchorMax = *d.anchorMax;
  if (d.pivot) rt.pivot = *d.pivot;
  if (d.anchoredPosition) rt.anchoredPosition = *d.anchoredPosition;
  if (d.sizeDelta) rt.sizeDelta = *d.sizeDelta;
  if (d.scale) rt.localScale = *d.scale;
  if (d.rotation) rt.rotation = *d.rotation;
}

// Good for one tree: _pending is not emptied after attaching, and Build makes a new Builder for
// each call. The callback is held by reference and must outlive it.
class Builder {
 public:
  explicit Builder(const LoadNested& loadNested) : _loadNested(loadNested) {}

  std::unique_ptr<Node> BuildTree(const LayoutDescription& desc) {
    // The outer layout is on the stack too, so if "a" nests "b" and "b" nests "a", the second "a"
    // is caught before it is loaded.
    _stack.push_back(desc.name);
    auto root = BuildNode(desc.root, desc.name);
    _stack.pop_back();
    // Waiting for the full tree lets a creator find nodes anywhere in it, whatever their order in
    // the JSON. If attaching fails, the unique_ptr frees the tree and the caller gets nullptr.
    if (!root || !AttachComponents()) return nullptr;
    return root;
  }

 private:
  // Both pointers are borrowed: the node belongs to the tree under construction and comp to its
  // description. The layout name is kept for messages, as components of nested layouts wait in the
  // same queue.
  struct Pending {
    Node* node;
    const ComponentDesc* comp;
    std::string layout;
  };

  void Fail(std::string_view layout, const std::string& path, const std::string& msg) {
    Log::Error("layout '{}': {}: {}", layout, PathOr(path), msg);
  }

  std::unique_ptr<Node> BuildNode(const NodeDesc& d, const std::string& layout) {
    std::unique_ptr<Node> n;
    if (!d.nested.empty()) {
      for (auto& s : _stack)
        if (s == d.nested) {
          Fail(layout, d.path + "/layout", "layout '" + d.nested + "' nests itself");
          return nullptr;
        }
      auto sub = _loadNested ? _loadNested(d.nested) : nullptr;
      if (!sub) {
        Fail(layout, d.path + "/layout", "nested layout '" + d.nested + "' could not be loaded");
        return nullptr;
      }
      // _pending points into this description until AttachComponents has run, so it has to stay
      // alive beyond this call.
      _keepAlive.push_back(sub);
      _stack.push_back(d.nested);
      // The nested root takes the place of this node instead of becoming its child. The outer
      // node's name, rectangle, active flag, components and children are then applied on top of
      // it. Passing sub->name makes errors inside point to the nested layout.
      n = BuildNode(sub->root, sub->name);
      _stack.pop_back();
      if (!n) return nullptr;
      if (d.hasName) n->SetName(d.name);
    } else {
      n = std::make_unique<Node>(d.hasName ? d.name : std::string("Node"));
    }
    ApplyRect(*n, d.rect);
    if (d.active) n->SetActive(*d.active);
    // Queued before the children are built, so a parent's components are created ahead of its
    // children's, and a nested root's own components ahead of those added here.
    for (auto& c : d.components) _pending.push_back({n.get(), &c, layout});
    for (auto& child : d.children) {
      auto c = BuildNode(child, layout);
      if (!c) return nullptr;
      n->AdoptChild(std::move(c));
    }
    return n;
  }

  // Creates components in queue order and stops at the first unknown or failing type. The registry
  // is asked with Has beforehand so that the two cases get different messages.
  bool AttachComponents() {
    auto& registry = ComponentRegistry::Instance();
    for (auto& p : _pending) {
      if (!registry.Has(p.comp->type)) {
        Fail(p.layout, p.comp->path, "unknown component type '" + p.comp->type + "'");
        return false;
      }
      JsonReader reader(p.comp->fields, p.layout, p.comp->path);
      if (!registry.Create(p.comp->type, *p.node, reader)) {
        Fail(p.layout, p.comp->path, "component '" + p.comp->type + "' could not be created");
        return false;
      }
      reader.WarnUnread(p.comp->type);
    }
    return true;
  }

  const LoadNested& _loadNested;
  std::vector<std::string> _stack;
  std::vector<Pending> _pending;
  std::vector<std::shared_ptr<const LayoutDescription>> _keepAlive;
};

}  // namespace

std::shared_ptr<const LayoutDescription> Parse(std::string_view text, std::string_view name) {
  // Refused before parsing: component fields are copied and written out, one level per call.
  if (JsonNestsDeeperThan(text)) {
    Log::Error("layout '{}': nests deeper than {} levels", name, kMaxJsonNesting);
    return nullptr;
  }
  json j;
  try {
    j = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // The byte position is logged along with the parser's own text to help find the spot in a long
    // file.
    Log::Error("layout '{}': not valid JSON (byte {}): {}", name, e.byte, e.what());
    return nullptr;
  } catch (const json::exception& e) {  // the parser's other errors: a number too large, say
    Log::Error("layout '{}': not valid JSON: {}", name, e.what());
    return nullptr;
  }
  auto desc = std::make_shared<LayoutDescription>();
  desc->name = std::string(name);
  Parser parser(name);
  if (!parser.ParseNode(j, "", desc->root) || !parser.ok) return nullptr;
  if (!desc->root.hasName) {
    // An unnamed root is called after the last part of the layout's name: "menus/main" gives
    // "main", and a name without a slash is used whole. With hasName set, that name also reaches a
    // node that nests this layout without naming itself.
    std::string_view last = name.substr(name.find_last_of('/') == std::string_view::npos ? 0 : name.find_last_of('/') + 1);
    desc->root.name = std::string(last);
    desc->root.hasName = true;
  }
  return desc;
}

// Returns nullptr on failure, with the reason logged; the description is only read, so it can be
// built from again. `desc` must stay alive during the call.
std::unique_ptr<Node> Build(const LayoutDescription& desc, const LoadNested& loadNested) {
  Builder b(loadNested);
  return b.BuildTree(desc);
}

}  // namespace layout_detail
}  // namespace engine
