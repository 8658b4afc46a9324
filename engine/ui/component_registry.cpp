/*
 * Keeps one process-wide map from layout type names to factories, filled with the engine's types
 * while the single instance is being constructed. Create turns an unknown name, or a
 * std::exception thrown by a factory, into nullptr, and logs only the exception.
 */
#include "engine/ui/component_registry.h"

#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
  // Never deleted, so it stays usable during static destruction. The constructor runs inside this
  // initialiser, so registration code must use the reference it is given, not Instance().
  static ComponentRegistry* instance = new ComponentRegistry();
  return *instance;
}

ComponentRegistry::ComponentRegistry() { RegisterEngineComponents(*this); }

void ComponentRegistry::Register(std::string typeName, Factory factory) { _factories[std::move(typeName)] = std::move(factory); }

bool ComponentRegistry::Has(std::string_view typeName) const { return _factories.find(typeName) != _factories.end(); }

Component* ComponentRegistry::Create(std::string_view typeName, Node& node, const PropertyReader& props) const {
  auto it = _factories.find(typeName);
  if (it == _factories.end()) return nullptr;
  try {
    return it->second(node, props);
  } catch (const std::exception& e) {
    Log::Error("{}: component '{}' failed: {}", props.Where(), typeName, e.what());
    return nullptr;
  }
}

std::vector<std::string> ComponentRegistry::TypeNames() const {
  std::vector<std::string> out;
  for (auto& [name, f] : _factories) out.push_back(name);
  return out;
}

}  // namespace engine
