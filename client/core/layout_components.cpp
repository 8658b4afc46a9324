/*
 * Supplies the start and frame steps of two layout components and ties three to their type names,
 * with a reader that copies layout properties into the blur.
 */
#include "client/core/layout_components.h"

#include "engine/core/time.h"
#include "engine/scene/node.h"
#include "engine/ui/component_registry.h"
#include "engine/ui/image.h"

namespace solvane {

void Rotate::Start() { _start = node().rect().rotation; }

void Rotate::Update() {
  // Clockwise on screen, like a loading spinner.
  node().rect().rotation -= 100.f * static_cast<float>(engine::Time().deltaTime);
}

// Only the Image's material changes, so a node without an Image is left as it is.
void GaussianBlur::Start() {
  if (auto* img = node().GetComponent<engine::Image>()) img->material = engine::Material::Blur;
}

void RegisterCoreLayoutComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<Rotate>("Rotate", std::function<void(Rotate&, const engine::PropertyReader&)>{});
  r.Register<ClickToHide>("ClickToHide", std::function<void(ClickToHide&, const engine::PropertyReader&)>{});
  // Each field passes its own value as the fallback, so a property the layout omits keeps its
  // default, such as 3 iterations.
  r.Register<GaussianBlur>("GaussianBlur", [](GaussianBlur& g, const engine::PropertyReader& p) {
    g.iterations = p.GetInt("iterations", g.iterations);
    g.blurSpread = p.GetFloat("blurSpread", g.blurSpread);
    g.downSample = p.GetInt("downSample", g.downSample);
  });
}

}  // namespace solvane
