#pragma once
// The scene tree as JSON, for scenario dumps and debugging: every node with its name, active
// flags, rectangle (root-space centre and size), component type names and shown text.
#include <string>

namespace engine {
std::string DumpSceneTree();
}
