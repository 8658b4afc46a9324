#pragma once
// Component types by the names layouts use. The engine's own components (Canvas, Image,
// Text, Button, …) are registered on first use; app code registers its own types (slots,
// controllers) before loading the layouts that mention them.
//
// A factory attaches its component to the node and reads its fields. Factories run after the
// whole tree of a layout exists and before it becomes active, so a field naming another node
// of the layout can be looked up from `node` (prefer keeping the path and resolving it when
// needed, so clones stay correct). Returning nullptr counts as a failure of the layout.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/property_reader.h"

namespace engine {

class ComponentRegistry {
 public:
  using Factory = std::function<Component*(Node& node, const PropertyReader& props)>;

  static ComponentRegistry& Instance();

  // Registers (or replaces) a type.
  void Register(std::string typeName, Factory factory);
  // Shorthand: adds a T (default-constructed) and lets `read` set its fields.
  template <typename T>
  void Register(std::string typeName, std::function<void(T&, const PropertyReader&)> read) {
    Register(std::move(typeName), [read = std::move(read)](Node& node, const PropertyReader& props) -> Component* {
      T* c = node.template AddComponent<T>();
      if (read) read(*c, props);
      return c;
    });
  }
  bool Has(std::string_view typeName) const;
  // nullptr when the type is unknown or the factory fails.
  Component* Create(std::string_view typeName, Node& node, const PropertyReader& props) const;
  std::vector<std::string> TypeNames() const;

 private:
  ComponentRegistry();
  std::map<std::string, Factory, std::less<>> _factories;
};

// Registers the engine's UI components (called by the registry itself).
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
