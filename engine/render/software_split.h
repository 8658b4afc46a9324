#pragma once
// Keeps textured triangles inside what SDL's software rasteriser can draw.
//
// That rasteriser (SDL 2.26) multiplies a vertex's texel coordinate by the triangle's
// fixed-point area (8 × its area in pixels²) in 32 bits. A large textured triangle — a
// full-height picture rotated on a card, a figure part scaled up — overflows the product and
// samples outside the texture: streaks, pixels of other pictures, or a crash. Splitting such
// triangles into smaller ones keeps every product in range; the mapping stays the same since
// each piece interpolates the original's positions, texture coordinates and colours.
#include <SDL2/SDL_render.h>

#include <cstddef>
#include <vector>

namespace engine {

// The product the rasteriser may hold (half of 2^31, leaving room for its rounding).
constexpr double kSoftwareRasterLimit = 1073741824.0;

// How many pieces per edge every triangle of a triangle list needs so that the largest one
// stays under the limit on a texW × texH texture: 1 when none overflows, when the list is
// made of upright rectangles only (SDL copies those without rasterising), and when an index
// is out of range (SDL then rejects the list with its own error).
int SoftwareSplitsPerEdge(const SDL_Vertex* verts, size_t vertCount, const int* indices, size_t indexCount, int texW,
                          int texH);

// Replaces every triangle by n × n smaller ones (n pieces per edge) into outVerts/outIndices
// (cleared first). A point on an edge shared by two triangles comes out bit-identical from
// both, so neighbours meet without cracks or double-drawn pixels. No two consecutive pieces
// share an edge, so SDL never mistakes a pair of them for a rectangle to copy.
void SplitTriangles(const SDL_Vertex* verts, const int* indices, size_t indexCount, int n,
                    std::vector<SDL_Vertex>& outVerts, std::vector<int>& outIndices);

}  // namespace engine
