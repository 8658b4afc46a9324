/*
 * Batches quads and triangle lists into shared vertex and index arrays plus a list of commands.
 * Both add methods ask CommandFor for the command to extend, then append geometry and raise its
 * counts. Only the last command can grow, so each command's vertices and indices stay contiguous
 * and draw order is kept.
 */
#include "engine/render/draw_list.h"

namespace engine {

void DrawList::Clear() {
  _cmds.clear();
  _verts.clear();
  _indices.clear();
}

DrawCmd& DrawList::CommandFor(const TexturePtr& tex, Material m, const std::optional<PixelRect>& clip) {
  if (!_cmds.empty()) {
    DrawCmd& last = _cmds.back();
    if (last.texture == tex && last.material == m && last.clip == clip) return last;
  }
  DrawCmd c;
  c.texture = tex ? tex : WhiteTexture();
  c.material = m;
  c.clip = clip;
  c.firstVertex = static_cast<uint32_t>(_verts.size());
  c.firstIndex = static_cast<uint32_t>(_indices.size());
  _cmds.push_back(std::move(c));
  return _cmds.back();
}

void DrawList::AddQuad(const TexturePtr& tex, const Vec2 corners[4], Vec2 uv0, Vec2 uv1, Color color,
                       Material material, std::optional<PixelRect> clip) {
  DrawCmd& c = CommandFor(tex, material, clip);
  // Indices count from the command's first vertex, not from the start of the array: a second quad
  // in the same command has base 4 and adds 4, 5, 6, 4, 6, 7.
  int base = static_cast<int>(c.vertexCount);
  _verts.push_back({corners[0], color, {uv0.x, uv0.y}});
  _verts.push_back({corners[1], color, {uv1.x, uv0.y}});
  _verts.push_back({corners[2], color, {uv1.x, uv1.y}});
  _verts.push_back({corners[3], color, {uv0.x, uv1.y}});
  for (int i : {0, 1, 2, 0, 2, 3}) _indices.push_back(base + i);
  c.vertexCount += 4;
  c.indexCount += 6;
}

void DrawList::AddTriangles(const TexturePtr& tex, const Vertex* verts, size_t vertCount, const int* indices,
                            size_t indexCount, Material material, std::optional<PixelRect> clip) {
  DrawCmd& c = CommandFor(tex, material, clip);
  int base = static_cast<int>(c.vertexCount);
  _verts.insert(_verts.end(), verts, verts + vertCount);
  for (size_t i = 0; i < indexCount; ++i) _indices.push_back(base + indices[i]);
  c.vertexCount += static_cast<uint32_t>(vertCount);
  c.indexCount += static_cast<uint32_t>(indexCount);
}

}  // namespace engine
