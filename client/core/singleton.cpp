/*
 * Keeps the tear-down actions of the singletons and runs them newest first, and supplies the type
 * naming and node placement that the singleton templates rely on.
 */
#include "client/core/singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <vector>

#include "engine/scene/scene.h"

namespace solvane {
namespace {
std::vector<std::function<void()>>& Resets() {
  static std::vector<std::function<void()>> r;
  return r;
}
}  // namespace

void SingletonRegistry::Record(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void SingletonRegistry::ResetAll() {
  // The list is taken out first, so an action that records a new singleton does not change the
  // vector being walked.
  auto all = std::move(Resets());
  Resets().clear();
  for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)();
  engine::FlushDestroyed();
}

std::string ShortTypeName(const std::type_info& t) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : t.name();
  // __cxa_demangle allocates with malloc, so the caller frees it; freeing null is harmless.
  std::free(demangled);
  // Template arguments go first, otherwise the search for the last "::" in "a::Box<b::Item>" would
  // give "Item>" instead of "Box".
  if (size_t lt = name.find('<'); lt != std::string::npos) name = name.substr(0, lt);
  if (size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

namespace detail {
engine::Node* CreatePersistentNode(const std::string& name) {
  return engine::SceneManager::Instance().Persistent().CreateRoot(name);
}
void MakePersistent(engine::Node& node) {
  // The topmost ancestor is handed over, so the whole tree around the node is kept.
  engine::Node* root = &node;
  while (root->parent()) root = root->parent();
  engine::SceneManager::Instance().DontDestroyOnLoad(root);
}
}  // namespace detail

}  // namespace solvane
