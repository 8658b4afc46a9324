#pragma once
// Layout assets: JSON descriptions of node trees (names, active flags, rectangles,
// components with their fields, nested layouts by name), format in docs/layouts.md.
//
// A layout is read and checked once and its description cached; every Instantiate builds a
// fresh tree from it. Layouts are found by name through a resolver (default
// <root>/layouts/<Name>.json, root default "content/resources") that the app may replace with
// its own index. Any error — unreadable file, JSON syntax, a node that is not an object, an
// unknown component type, a missing or self-nesting nested layout — is logged with the
// layout's name and the JSON path, and the caller gets nullptr; a field of the wrong type is
// logged and left at its default, and unknown keys are logged as warnings (typos).
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/node.h"

namespace engine {

struct LayoutDescription;  // the parsed form, private to the loader

class LayoutLibrary {
 public:
  using Resolver = std::function<std::string(std::string_view name)>;  // name → file path

  static LayoutLibrary& Instance();

  // The folder layouts (and, by default, sprites) are looked up under. Clears the cache.
  void SetRoot(std::string folder);
  const std::string& root() const { return _root; }
  // Replaces the name → path lookup; an empty function restores the default.
  void SetResolver(Resolver resolver);
  std::string PathFor(std::string_view name) const;

  // A new tree of the layout appended as the last child of `parent`; nullptr on failure.
  Node* Instantiate(std::string_view name, Node* parent);
  // A new tree with no parent (the caller adopts it into a scene or node).
  std::unique_ptr<Node> InstantiateDetached(std::string_view name);
  // Builds from JSON text (tools, tests); `nameForLog` names it in messages. Not cached.
  std::unique_ptr<Node> InstantiateFromText(std::string_view json, std::string_view nameForLog);
  // Reads and checks a layout without building it (warms the cache). False on any error.
  bool Preload(std::string_view name);
  bool IsCached(std::string_view name) const;
  void ClearCache();

 private:
  LayoutLibrary();
  std::shared_ptr<const LayoutDescription> Load(std::string_view name);
  std::string _root = "content/resources";
  Resolver _resolver;
  std::map<std::string, std::shared_ptr<const LayoutDescription>, std::less<>> _cache;
};

}  // namespace engine
