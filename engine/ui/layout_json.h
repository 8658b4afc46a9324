#pragma once
// Internal to the layout loader: parsing layout JSON into a description and building node
// trees from descriptions. All JSON handling stays in layout_json.cpp.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/scene/node.h"

namespace engine {

struct LayoutDescription;

namespace layout_detail {

using LoadNested = std::function<std::shared_ptr<const LayoutDescription>(std::string_view name)>;

// Checks and parses a layout; nullptr (logged with `name` and the JSON path) on any error.
std::shared_ptr<const LayoutDescription> Parse(std::string_view text, std::string_view name);
// Builds a fresh, parentless tree; nullptr (logged) when a component type is unknown, a
// factory fails or a nested layout is missing or nests itself.
std::unique_ptr<Node> Build(const LayoutDescription& desc, const LoadNested& loadNested);

}  // namespace layout_detail
}  // namespace engine
