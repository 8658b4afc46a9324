#pragma once
// The draw list: what the UI and skeleton components produce each frame and the renderer
// turns into pixels. Positions are in screen pixels (origin top-left, y down), already
// transformed; each command is a textured, vertex-coloured triangle list with an optional
// clip rectangle and a material.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

enum class Material : uint8_t {
  Normal,
  Grey,  // luminance only (locked pictures, disabled states)
  Blur,  // a gaussian-blurred copy of the texture (behind pop-ups)
};

struct Vertex {
  Vec2 pos;    // pixels, y down
  Color color; // multiplied with the texel
  Vec2 uv;     // 0..1 across the texture
};

// Clip rectangle in pixels, top-left origin.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

struct DrawCmd {
  TexturePtr texture;  // never null: untextured shapes use WhiteTexture()
  Material material = Material::Normal;
  std::optional<PixelRect> clip;
  uint32_t firstVertex = 0, vertexCount = 0;
  uint32_t firstIndex = 0, indexCount = 0;  // indices are relative to firstVertex
};

class DrawList {
 public:
  void Clear();
  // Adds a quad given its four corners in pixels (top-left, top-right, bottom-right,
  // bottom-left) and the uv rectangle (u0, v0) – (u1, v1). Consecutive quads with the same
  // texture, material and clip share one command.
  void AddQuad(const TexturePtr& tex, const Vec2 corners[4], Vec2 uv0, Vec2 uv1, Color color,
               Material material = Material::Normal, std::optional<PixelRect> clip = std::nullopt);
  // Adds an arbitrary triangle list (skeleton meshes, radial fills).
  void AddTriangles(const TexturePtr& tex, const Vertex* verts, size_t vertCount, const int* indices,
                    size_t indexCount, Material material = Material::Normal,
                    std::optional<PixelRect> clip = std::nullopt);

  const std::vector<DrawCmd>& commands() const { return _cmds; }
  const std::vector<Vertex>& vertices() const { return _verts; }
  const std::vector<int>& indices() const { return _indices; }
  Color clearColor{0, 0, 0, 1};

 private:
  DrawCmd& CommandFor(const TexturePtr& tex, Material m, const std::optional<PixelRect>& clip);
  std::vector<DrawCmd> _cmds;
  std::vector<Vertex> _verts;
  std::vector<int> _indices;
};

}  // namespace engine
