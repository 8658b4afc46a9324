#pragma once
// Child lookup in the scene tree: the relative path first (an empty name is the parent
// itself), then the first descendant of that name depth-first.
#include <string>

#include "engine/scene/node.h"

namespace solvane {

struct EngineUtil {
  static engine::Node* FindTheChild(engine::Node* parent, const std::string& childName) {
    if (!parent) return nullptr;
    if (childName.empty()) return parent;
    return parent->Find(childName);
  }
  template <typename T>
  static T* GetTheChildComponent(engine::Node* parent, const std::string& childName) {
    engine::Node* n = FindTheChild(parent, childName);
    return n ? n->GetComponent<T>() : nullptr;
  }
};

struct SceneObjectExtention {
  static engine::Node* FindAChild(engine::Node* node, const std::string& name) { return EngineUtil::FindTheChild(node, name); }
  template <typename T>
  static T* FindAChild(engine::Node* node, const std::string& name) {
    return EngineUtil::GetTheChildComponent<T>(node, name);
  }
  template <typename T>
  static T* AddComponent(engine::Node* node) {
    return node ? node->GetOrAddComponent<T>() : nullptr;
  }
};

}  // namespace solvane
