#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/node.h"

namespace engine {
namespace {

// One axis-aligned piece of node space (x, y = lower-left, y up) with the texture's uv box
// given top-left (uv0) to bottom-right (uv1), as the draw list wants it.
void EmitRect(GraphicContext& ctx, const TexturePtr& tex, Material mat, const Rect& r, Vec2 uv0, Vec2 uv1,
              Color col) {
  // Drops pieces without area, such as the nine-slice strips of a zero border, so callers need not
  // test for them.
  if (r.w <= 0 || r.h <= 0) return;
  const Affine2D& m = ctx.toScreen;
  // Top-left, top-right, bottom-right, bottom-left: the first corner belongs to uv0 and the third
  // to uv1.
  Vec2 corners[4] = {m.Apply({r.x, r.yMax()}), m.Apply({r.xMax(), r.yMax()}), m.Apply({r.xMax(), r.y}),
                     m.Apply({r.x, r.y})};
  ctx.out.AddQuad(tex, corners, uv0, uv1, col, mat, ctx.clip);
}

// Shrinks one side to match the sprite's ratio and shares the spare room by the pivot. A 200x100
// sprite in a 100x100 rectangle gets height 50, and pivot.y = 0.5 moves it up by 25.
Rect FitAspect(const Rect& r, Vec2 pivot, float spriteW, float spriteH) {
  if (spriteW <= 0 || spriteH <= 0 || r.w <= 0 || r.h <= 0) return r;
  float spriteRatio = spriteW / spriteH, rectRatio = r.w / r.h;
  Rect out = r;
  if (spriteRatio > rectRatio) {
    out.h = r.w / spriteRatio;
    out.y += (r.h - out.h) * pivot.y;
  } else {
    out.w = r.h * spriteRatio;
    out.x += (r.w - out.w) * pivot.x;
  }
  return out;
}

// Moves the four slice boundaries of one axis (node space, ascending) onto whole screen
// pixels, `scale` and `offset` mapping node units to pixels on that axis. The outer edges are
// rounded and each border keeps a whole number of pixels measured from its own edge, so
// neighbouring pieces share exact pixel edges (no seam of background between them, no step
// where a corner meets its edge) and both corners of an axis get the same size.
void SnapSlices(float v[4], float scale, float offset) {
  if (std::fabs(scale) < 1e-6f) return;
  const float p0 = std::round(v[0] * scale + offset), p3 = std::round(v[3] * scale + offset);
  const float span = std::fabs(p3 - p0), dir = p3 >= p0 ? 1.f : -1.f;
  float first = std::round((v[1] - v[0]) * std::fabs(scale)), last = std::round((v[3] - v[2]) * std::fabs(scale));
  if (first + last > span) {  // borders already shrunk to the rectangle: split what is there
    first = std::round(span * first / std::max(first + last, 1.f));
    last = span - first;
  }
  const float px[4] = {p0, p0 + dir * first, p3 - dir * last, p3};
  for (int i = 0; i < 4; ++i) v[i] = (px[i] - offset) / scale;
}

void EmitSliced(GraphicContext& ctx, const Image& img, const TexturePtr& tex, const Rect& r, Color col) {
  SpriteBorder b = img.border ? *img.border : tex->border;
  float tw = static_cast<float>(std::max(1, tex->width())), th = static_cast<float>(std::max(1, tex->height()));
  float ppu = tex->pixelsPerUnit > 0 ? tex->pixelsPerUnit : 1.f;
  float L = b.left / ppu, R = b.right / ppu, B = b.bottom / ppu, T = b.top / ppu;
  if (L + R > r.w && L + R > 0) {
    float s = r.w / (L + R);
    L *= s;
    R *= s;
  }
  if (B + T > r.h && B + T > 0) {
    float s = r.h / (B + T);
    B *= s;
    T *= s;
  }
  float xs[4] = {r.x, r.x + L, r.xMax() - R, r.xMax()};
  float ys[4] = {r.y, r.y + B, r.yMax() - T, r.yMax()};
  const Affine2D& m = ctx.toScreen;
  if (m.IsAxisAligned()) {
    SnapSlices(xs, m.a, m.tx);
    SnapSlices(ys, m.d, m.ty);
  }
  float us[4] = {0, b.left / tw, 1 - b.right / tw, 1};
  float vs[4] = {1, 1 - b.bottom / th, b.top / th, 0};  // v runs top-down
  // Borders that meet (a round dot sliced at its middle) leave the edges and the centre no
  // texels of their own: give them the one texel row or column at the seam instead of an
  // empty range, which a renderer may not sample as the texels beside it.
  if (us[2] - us[1] < 1 / tw) {
    const float mid = (us[1] + us[2]) / 2;
    us[1] = mid - 0.5f / tw;
    us[2] = mid + 0.5f / tw;
  }
  if (vs[1] - vs[2] < 1 / th) {
    const float mid = (vs[1] + vs[2]) / 2;
    vs[2] = mid - 0.5f / th;
    vs[1] = mid + 0.5f / th;
  }
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1 && !img.fillCenter) continue;
      Rect piece{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      EmitRect(ctx, tex, img.material, piece, {us[i], vs[j + 1]}, {us[i + 1], vs[j]}, col);
    }
}

void EmitLinearFill(GraphicContext& ctx, const Image& img, const TexturePtr& tex, const Rect& r, Color col) {
  float f = std::clamp(img.fillAmount, 0.f, 1.f);
  if (f <= 0) return;
  Rect piece = r;
  Vec2 uv0{0, 0}, uv1{1, 1};
  if (img.fillMethod == FillMethod::Horizontal) {
    piece.w = r.w * f;
    if (img.fillOrigin == static_cast<int>(FillOrigin::Right)) {
      piece.x = r.xMax() - piece.w;
      // Moving the uv along with the piece crops the picture instead of squeezing it: a quarter
      // filled from the right shows u from 0.75 to 1.
      uv0.x = 1 - f;
    } else {
      uv1.x = f;
    }
  } else {
    piece.h = r.h * f;
    if (img.fillOrigin == static_cast<int>(FillOrigin::Top)) {
      piece.y = r.yMax() - piece.h;
      uv1.y = f;  // the top part of the picture
    } else {
      uv0.y = 1 - f;  // the bottom part
    }
  }
  EmitRect(ctx, tex, img.material, piece, uv0, uv1, col);
}

// A point on the boundary of the square [-1, 1]² in the direction of `degrees`.
Vec2 SquarePoint(double degrees) {
  double a = degrees * 3.14159265358979323846 / 180.0;
  double dx = std::cos(a), dy = std::sin(a);
  // Dividing by the larger component pushes the point out to the square's edge: 45 degrees gives
  // (0.707, 0.707), then (1, 1).
  double m = std::max(std::fabs(dx), std::fabs(dy));
  return {static_cast<float>(dx / m), static_cast<float>(dy / m)};
}

void EmitRadialFill(GraphicContext& ctx, const Image& img, const TexturePtr& tex, const Rect& r, Color col) {
  float f = std::clamp(img.fillAmount, 0.f, 1.f);
  if (f <= 0) return;
  if (f >= 1) {
    EmitRect(ctx, tex, img.material, r, {0, 0}, {1, 1}, col);
    return;
  }
  static constexpr double kStart[4] = {-90, 0, 90, 180};  // Bottom, Right, Top, Left
  double a0 = kStart[std::clamp(img.fillOrigin, 0, 3)];
  double dir = img.fillClockwise ? -1 : 1;
  double a1 = a0 + dir * 360.0 * f;
  std::vector<double> angles{a0};
  // Square corners (45° + k·90°) strictly inside the sweep, in sweep order.
  double lo = std::min(a0, a1), hi = std::max(a0, a1);
  std::vector<double> corners;
  // For a clockwise half from the bottom the sweep is -90 to -270. The scan starts at -315, keeps
  // -225 and -135, and the reversal puts -135 first. Without these corners the fan would cut
  // straight across them.
  for (double c = std::floor((lo - 45) / 90) * 90 + 45; c < hi; c += 90)
    if (c > lo) corners.push_back(c);
  if (dir < 0) std::reverse(corners.begin(), corners.end());
  angles.insert(angles.end(), corners.begin(), corners.end());
  angles.push_back(a1);

  Vec2 c = r.Center();
  float hx = r.w / 2, hy = r.h / 2;
  std::vector<Vertex> verts;
  verts.reserve(angles.size() + 1);
  verts.push_back({ctx.toScreen.Apply(c), col, {0.5f, 0.5f}});
  for (double a : angles) {
    Vec2 p = SquarePoint(a);
    Vec2 local{c.x + p.x * hx, c.y + p.y * hy};
    verts.push_back({ctx.toScreen.Apply(local), col, {(p.x + 1) / 2, (1 - p.y) / 2}});
  }
  std::vector<int> idx;
  // Fans out from the centre, vertex 0, over neighbouring boundary points.
  for (size_t i = 1; i + 1 < verts.size(); ++i) {
    idx.push_back(0);
    idx.push_back(static_cast<int>(i));
    idx.push_back(static_cast<int>(i + 1));
  }
  ctx.out.AddTriangles(tex, verts.data(), verts.size(), idx.data(), idx.size(), img.material, ctx.clip);
}

}  // namespace

Vec2 Image::NativeSize() const {
  if (!sprite) return {0, 0};
  float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 1.f;
  return {sprite->width() / ppu, sprite->height() / ppu};
}

void Image::SetNativeSize() {
  if (sprite && owner()) owner()->SetSize(NativeSize());
}

void Image::Populate(GraphicContext& ctx) const {
  Color col = EffectiveColor();
  col.a *= ctx.alpha;
  if (col.a <= 0) return;
  const TexturePtr& tex = sprite ? sprite : WhiteTexture();
  Rect r = ctx.rect;
  bool hasSprite = sprite != nullptr;
  if (hasSprite && preserveAspect && type != ImageType::Sliced)
    r = FitAspect(r, ctx.pivot, static_cast<float>(sprite->width()), static_cast<float>(sprite->height()));

  switch (type) {
    case ImageType::Sliced:
      // A sliced image whose effective border is zero falls through to the plain quad.
      if (hasSprite && !(border ? border->IsZero() : sprite->border.IsZero())) {
        EmitSliced(ctx, *this, tex, r, col);
        return;
      }
      break;
    case ImageType::Filled:
      if (fillMethod == FillMethod::Radial360)
        EmitRadialFill(ctx, *this, tex, r, col);
      else
        EmitLinearFill(ctx, *this, tex, r, col);
      return;
    case ImageType::Simple:
      break;
  }
  EmitRect(ctx, tex, material, r, {0, 0}, {1, 1}, col);
}

}  // namespace engine
