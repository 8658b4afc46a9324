#pragma once
// CPU-side picture operations on RGBA32 surfaces (straight alpha). Every function returns a
// new surface owned by the caller (nullptr on allocation failure) and leaves its input alone.
struct SDL_Surface;

namespace engine {

// Converts any surface to SDL_PIXELFORMAT_RGBA32; frees `src` when `freeSource`.
SDL_Surface* ConvertToRgba32(SDL_Surface* src, bool freeSource);
// Luminance copy (Rec. 601 weights), alpha kept.
SDL_Surface* GreyCopy(const SDL_Surface* rgba);
// Gaussian-like blur (three box passes each way) with edge clamping; colour is blurred
// premultiplied so transparent areas do not darken the edges.
SDL_Surface* BlurCopy(const SDL_Surface* rgba, int radius);
// The blur radius the Blur material uses for a picture of this size.
int DefaultBlurRadius(int width, int height);
// Shrinks by area averaging (premultiplied) to w × h; w and h must not exceed the source.
SDL_Surface* DownscaleArea(const SDL_Surface* rgba, int w, int h);

}  // namespace engine
