#include "engine/render/software_split.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace engine {
namespace {

constexpr int kMaxSplitsPerEdge = 64;  // bounds the work for absurd sizes (64² pieces)

double TexelReach(const SDL_Vertex& v, int texW, int texH) {
  return std::max(std::abs(static_cast<double>(v.tex_coord.x)) * texW,
                  std::abs(static_cast<double>(v.tex_coord.y)) * texH);
}

// The rasteriser's area: twice the triangle's area, with both axes in half pixels.
double FixedPointArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
  const double cross = (static_cast<double>(b.position.x) - a.position.x) * (static_cast<double>(c.position.y) - a.position.y) -
                       (static_cast<double>(b.position.y) - a.position.y) * (static_cast<double>(c.position.x) - a.position.x);
  return std::abs(cross) * 4.0;
}

bool Before(const SDL_Vertex& a, const SDL_Vertex& b) {
  return std::tie(a.position.x, a.position.y, a.tex_coord.x, a.tex_coord.y) <
         std::tie(b.position.x, b.position.y, b.tex_coord.x, b.tex_coord.y);
}

Uint8 MixByte(double a, double b, double c, double wa, double wb, double wc) {
  return static_cast<Uint8>(std::clamp(std::lround(a * wa + b * wb + c * wc), 0L, 255L));
}

SDL_Vertex Mix(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, double wa, double wb, double wc) {
  SDL_Vertex v;
  v.position.x = static_cast<float>(a.position.x * wa + b.position.x * wb + c.position.x * wc);
  v.position.y = static_cast<float>(a.position.y * wa + b.position.y * wb + c.position.y * wc);
  v.tex_coord.x = static_cast<float>(a.tex_coord.x * wa + b.tex_coord.x * wb + c.tex_coord.x * wc);
  v.tex_coord.y = static_cast<float>(a.tex_coord.y * wa + b.tex_coord.y * wb + c.tex_coord.y * wc);
  v.color.r = MixByte(a.color.r, b.color.r, c.color.r, wa, wb, wc);
  v.color.g = MixByte(a.color.g, b.color.g, c.color.g, wa, wb, wc);
  v.color.b = MixByte(a.color.b, b.color.b, c.color.b, wa, wb, wc);
  v.color.a = MixByte(a.color.a, b.color.a, c.color.a, wa, wb, wc);
  return v;
}

// The point k/n of the way from p to q, computed from the lesser end so that the triangle on
// the other side of the edge gets exactly the same point.
SDL_Vertex EdgePoint(const SDL_Vertex& p, const SDL_Vertex& q, int k, int n) {
  if (k == 0) return p;
  if (k == n) return q;
  if (Before(q, p)) return EdgePoint(q, p, n - k, n);
  const double t = static_cast<double>(k) / n;
  return Mix(p, q, p, 1.0 - t, t, 0.0);
}

bool SameColor(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Whether triangles t and t + 1 are what SDL's software renderer draws as one scaled copy of
// the texture instead of rasterising them: an upright rectangle in one colour, split along
// its top-left to bottom-right diagonal, whose texture runs with it (u with x, v with y).
bool CopiedAsRectangle(const SDL_Vertex* verts, const int* tri) {
  const int* first = tri;
  const int* second = tri + 3;
  int corners[4];
  int count = 0;
  for (int k = 0; k < 6; ++k) {
    const int v = tri[k];
    if (std::find(corners, corners + count, v) == corners + count) {
      if (count == 4) return false;
      corners[count++] = v;
    }
  }
  if (count != 4) return false;
  float minX = verts[corners[0]].position.x, maxX = minX, minY = verts[corners[0]].position.y, maxY = minY;
  for (int v : corners) {
    minX = std::min(minX, verts[v].position.x);
    maxX = std::max(maxX, verts[v].position.x);
    minY = std::min(minY, verts[v].position.y);
    maxY = std::max(maxY, verts[v].position.y);
  }
  if (minX == maxX || minY == maxY) return false;
  int topLeft = -1, bottomRight = -1;
  for (int v : corners) {
    const SDL_Vertex& p = verts[v];
    if ((p.position.x != minX && p.position.x != maxX) || (p.position.y != minY && p.position.y != maxY)) return false;
    if (!SameColor(p.color, verts[corners[0]].color)) return false;
    if (p.tex_coord.x < 0 || p.tex_coord.x > 1 || p.tex_coord.y < 0 || p.tex_coord.y > 1) return false;
    for (int w : corners) {
      const SDL_Vertex& q = verts[w];
      if (p.position.x == q.position.x && p.tex_coord.x != q.tex_coord.x) return false;
      if (p.position.y == q.position.y && p.tex_coord.y != q.tex_coord.y) return false;
    }
    if (p.position.x == minX && p.position.y == minY) topLeft = v;
    if (p.position.x == maxX && p.position.y == maxY) bottomRight = v;
  }
  if (topLeft < 0 || bottomRight < 0) return false;
  auto holds = [](const int* t, int v) { return t[0] == v || t[1] == v || t[2] == v; };
  return holds(first, topLeft) && holds(first, bottomRight) && holds(second, topLeft) && holds(second, bottomRight);
}

}  // namespace

int SoftwareSplitsPerEdge(const SDL_Vertex* verts, size_t vertCount, const int* indices, size_t indexCount, int texW,
                          int texH) {
  for (size_t i = 0; i < indexCount; ++i)
    if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertCount) return 1;
  double worst = 0;
  for (size_t i = 0; i + 2 < indexCount; i += 3) {
    const SDL_Vertex& a = verts[indices[i]];
    const SDL_Vertex& b = verts[indices[i + 1]];
    const SDL_Vertex& c = verts[indices[i + 2]];
    const double reach = std::max({TexelReach(a, texW, texH), TexelReach(b, texW, texH), TexelReach(c, texW, texH)}) + 1.0;
    worst = std::max(worst, FixedPointArea(a, b, c) * reach);
  }
  if (worst < kSoftwareRasterLimit) return 1;
  // Upright rectangles are copied, not rasterised; splitting them would only send their
  // pieces to the rasteriser.
  bool allCopied = indexCount % 6 == 0;
  for (size_t i = 0; allCopied && i + 5 < indexCount; i += 6) allCopied = CopiedAsRectangle(verts, indices + i);
  if (allCopied) return 1;
  // n pieces per edge divide the area by n²; the texel reach of a piece is no larger.
  const int n = static_cast<int>(std::ceil(std::sqrt(worst / kSoftwareRasterLimit)));
  return std::clamp(n, 2, kMaxSplitsPerEdge);
}

void SplitTriangles(const SDL_Vertex* verts, const int* indices, size_t indexCount, int n,
                    std::vector<SDL_Vertex>& outVerts, std::vector<int>& outIndices) {
  outVerts.clear();
  outIndices.clear();
  n = std::max(n, 1);
  // Grid point (i, j) of a triangle a, b, c sits at a + i/n·(b − a) + j/n·(c − a), i + j ≤ n.
  std::vector<int> grid;
  for (size_t t = 0; t + 2 < indexCount; t += 3) {
    const SDL_Vertex& a = verts[indices[t]];
    const SDL_Vertex& b = verts[indices[t + 1]];
    const SDL_Vertex& c = verts[indices[t + 2]];
    grid.assign(static_cast<size_t>((n + 1) * (n + 1)), -1);
    auto at = [&](int i, int j) -> int {
      int& slot = grid[static_cast<size_t>(i * (n + 1) + j)];
      if (slot >= 0) return slot;
      SDL_Vertex v;
      if (j == 0) v = EdgePoint(a, b, i, n);
      else if (i == 0) v = EdgePoint(a, c, j, n);
      else if (i + j == n) v = EdgePoint(b, c, j, n);
      else v = Mix(a, b, c, static_cast<double>(n - i - j) / n, static_cast<double>(i) / n, static_cast<double>(j) / n);
      slot = static_cast<int>(outVerts.size());
      outVerts.push_back(v);
      return slot;
    };
    // Same winding as the original: (i, j), (i+1, j), (i, j+1) mirrors a, b, c. All pieces
    // pointing one way come first, then the others, so no two consecutive pieces share an
    // edge: SDL would take such a pair for a rectangle to copy and get an upright one wrong.
    for (int j = 0; j < n; ++j)
      for (int i = 0; i + j < n; ++i) outIndices.insert(outIndices.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
    for (int j = 0; j < n; ++j)
      for (int i = 0; i + j + 1 < n; ++i)
        outIndices.insert(outIndices.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
  }
}

}  // namespace engine
