// The sprite blit: a rectangle of atlas texels through an affine map into the frame. Unrotated
// sprites at scale 1 (flipped or not) take a straight copy; everything else (rotations about z,
// 3D turns seen through the orthographic projection, scales, slices) walks each covered row
// with the inverse map, sampling the nearest texel under each pixel centre.
#include <algorithm>
#include <cmath>

#include "platform/render/detail/rasteriser.h"

namespace qm::detail {
namespace {

struct Tint {
  uint32_t r, g, b, a;  // 0..255
  bool white;
};

Tint MakeTint(Color c) {
  const Pixel p = ToPixel(c);
  const Tint t{PixelR(p), PixelG(p), PixelB(p), PixelA(p), false};
  return {t.r, t.g, t.b, t.a, t.r == 255 && t.g == 255 && t.b == 255 && t.a == 255};
}

inline uint32_t Mul255(uint32_t a, uint32_t b) {
  const uint32_t v = a * b + 128;
  return (v + (v >> 8)) >> 8;
}

// What happens to one texel on its way into the frame; specialised on the material and on
// whether the tint changes anything, so the common case is a tight copy.
struct Shade {
  Tint tint;
  MaterialKind kind = MaterialKind::Default;
  RecolourTable table;
  const Material* material = nullptr;
  float invW = 1, invH = 1;
};

template <MaterialKind Kind, bool White>
inline void Put(const Shade& shade, Pixel& dst, Pixel texel, float s, float t) {
  if (PixelA(texel) == 0) return;
  if constexpr (Kind == MaterialKind::Recolour) {
    texel = Recolour(shade.table, texel);
  } else if constexpr (Kind == MaterialKind::Shader) {
    texel = shade.material->shader()(*shade.material, texel, s * shade.invW, t * shade.invH);
    if (PixelA(texel) == 0) return;
  } else {
    (void)s;
    (void)t;
  }
  if constexpr (White) {
    if (PixelA(texel) == 255) {
      dst = texel;
      return;
    }
    dst = Blend(dst, PixelR(texel), PixelG(texel), PixelB(texel), PixelA(texel));
  } else {
    const Tint& tint = shade.tint;
    const uint32_t a = Mul255(PixelA(texel), tint.a);
    if (a == 0) return;
    dst = Blend(dst, Mul255(PixelR(texel), tint.r), Mul255(PixelG(texel), tint.g), Mul255(PixelB(texel), tint.b), a);
  }
}

// The colour and alpha one texel arrives with (for spans of a single texel).
template <MaterialKind Kind, bool White>
inline uint32_t ShadeTexel(const Shade& shade, Pixel texel, Pixel& colour) {
  if constexpr (Kind == MaterialKind::Recolour) {
    texel = Recolour(shade.table, texel);
  } else if constexpr (Kind == MaterialKind::Shader) {
    texel = shade.material->shader()(*shade.material, texel, 0.5f, 0.5f);
  }
  if constexpr (White) {
    colour = texel | 0xFF000000u;
    return PixelA(texel);
  } else {
    const Tint& tint = shade.tint;
    colour = PackPixel(uint8_t(Mul255(PixelR(texel), tint.r)), uint8_t(Mul255(PixelG(texel), tint.g)),
                       uint8_t(Mul255(PixelB(texel), tint.b)), 255);
    return Mul255(PixelA(texel), tint.a);
  }
}

Shade MakeShade(const DrawParams& params, int w, int h) {
  Shade shade;
  shade.tint = MakeTint(params.tint);
  if (params.material) {
    shade.kind = params.material->kind();
    shade.material = params.material;
    if (shade.kind == MaterialKind::Recolour) shade.table = MakeRecolourTable(*params.material);
    if (shade.kind == MaterialKind::Shader && !params.material->shader()) {
      shade.kind = MaterialKind::Default;
    }
  }
  shade.invW = 1.0f / float(w);
  shade.invH = 1.0f / float(h);
  return shade;
}

inline bool InRect(const ClipRect& r, int x, int y) {
  return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

struct Source {
  const Pixel* texels;
  int stride, sx, sy, w, h;
  // Texel (s, t) with t from the bottom of the source rectangle.
  const Pixel* Row(int t) const { return texels + size_t(sy + h - 1 - t) * size_t(stride) + size_t(sx); }
};

// Unrotated at scale 1: rows of texels straight into rows of pixels.
template <MaterialKind Kind, bool White>
void CopyRows(Rasteriser& r, const Shade& shade, const Source& src, int px0, int py0, bool flipX, bool flipY,
              const ClipRect& clip) {
  const int x0 = std::max(px0, clip.x0), x1 = std::min(px0 + src.w, clip.x1);
  const int y0 = std::max(py0, clip.y0), y1 = std::min(py0 + src.h, clip.y1);
  for (int y = y0; y < y1; ++y) {
    const int t = flipY ? (py0 + src.h - 1 - y) : (y - py0);
    const Pixel* texRow = src.Row(t);
    Pixel* row = r.Row(y);
    for (int x = x0; x < x1; ++x) {
      const int s = flipX ? (px0 + src.w - 1 - x) : (x - px0);
      Put<Kind, White>(shade, row[x], texRow[s], float(s) + 0.5f, float(t) + 0.5f);
    }
  }
}

// Any affine map: each row's covered span from the inverse map, nearest texel per pixel.
template <MaterialKind Kind, bool White>
void WalkRows(Rasteriser& r, const Shade& shade, const Source& src, const Affine& m, const ClipRect& clip,
              const DrawParams& params) {
  const int w = src.w, h = src.h;
  const float det = m.ux * m.vy - m.vx * m.uy;
  if (std::fabs(det) < 1e-6f) return;  // seen edge-on: covers nothing
  const float ia = m.vy / det, ib = -m.vx / det, ic = -m.uy / det, id = m.ux / det;
  const float cx[4] = {m.ox, m.ox + m.ux * w, m.ox + m.vx * h, m.ox + m.ux * w + m.vx * h};
  const float cy[4] = {m.oy, m.oy + m.uy * w, m.oy + m.vy * h, m.oy + m.uy * w + m.vy * h};
  const float minX = std::min(std::min(cx[0], cx[1]), std::min(cx[2], cx[3]));
  const float maxX = std::max(std::max(cx[0], cx[1]), std::max(cx[2], cx[3]));
  const float minY = std::min(std::min(cy[0], cy[1]), std::min(cy[2], cy[3]));
  const float maxY = std::max(std::max(cy[0], cy[1]), std::max(cy[2], cy[3]));
  const int bx0 = std::max(clip.x0, int(std::floor(minX)) - 1);
  const int bx1 = std::min(clip.x1, int(std::ceil(maxX)) + 1);
  const int by0 = std::max(clip.y0, int(std::floor(minY)) - 1);
  const int by1 = std::min(clip.y1, int(std::ceil(maxY)) + 1);
  if (bx0 >= bx1 || by0 >= by1) return;
  const float fw = float(w), fh = float(h);
  // A single texel (solid squares, panels) is the same colour everywhere it covers.
  const bool solid = w == 1 && h == 1 && !params.clipOutside;
  Pixel solidColour = 0;
  uint32_t solidAlpha = 0;
  if (solid) {
    solidAlpha = ShadeTexel<Kind, White>(shade, src.Row(0)[0], solidColour);
    if (solidAlpha == 0) return;
  }

  for (int y = by0; y < by1; ++y) {
    const float py = float(y) + 0.5f + kSampleBias - m.oy;
    const float px = float(bx0) + 0.5f + kSampleBias - m.ox;
    const float s0 = ia * px + ib * py;
    const float t0 = ic * px + id * py;
    float kLo = 0, kHi = float(bx1 - bx0);
    auto limit = [&](float v0, float dv, float hi) {
      if (std::fabs(dv) < 1e-9f) {
        if (v0 < 0 || v0 >= hi) kHi = -1;
        return;
      }
      float a = (0 - v0) / dv, b = (hi - v0) / dv;
      if (a > b) std::swap(a, b);
      kLo = std::max(kLo, a);
      kHi = std::min(kHi, b);
    };
    limit(s0, ia, fw);
    limit(t0, ic, fh);
    if (kHi <= kLo) continue;
    int k0 = std::max(0, int(std::floor(kLo)));
    int k1 = std::min(bx1 - bx0, int(std::ceil(kHi)));
    Pixel* row = r.Row(y);
    // The span ends are within a pixel of exact; test them, trust the inside.
    auto inside = [&](int k) {
      const float s = s0 + ia * float(k), t = t0 + ic * float(k);
      return s >= 0 && t >= 0 && s < fw && t < fh;
    };
    while (k0 < k1 && !inside(k0)) ++k0;
    while (k1 > k0 && !inside(k1 - 1)) --k1;
    if (solid) {
      if (solidAlpha == 255) {
        std::fill(row + bx0 + k0, row + bx0 + k1, solidColour);
      } else {
        const uint32_t cr = PixelR(solidColour), cg = PixelG(solidColour), cb = PixelB(solidColour);
        for (int k = k0; k < k1; ++k) row[bx0 + k] = Blend(row[bx0 + k], cr, cg, cb, solidAlpha);
      }
      continue;
    }
    for (int k = k0; k < k1; ++k) {
      const float s = s0 + ia * float(k);
      const float t = t0 + ic * float(k);
      const int x = bx0 + k;
      if (params.clipOutside && InRect(params.mask, x, y)) continue;
      const int si = std::clamp(int(s), 0, w - 1), ti = std::clamp(int(t), 0, h - 1);
      Put<Kind, White>(shade, row[x], src.Row(ti)[si], s, t);
    }
  }
}

template <MaterialKind Kind, bool White>
void Draw(Rasteriser& r, const Shade& shade, const Source& src, const Affine& m, const ClipRect& clip,
          const DrawParams& params) {
  const bool axisAligned = std::fabs(m.uy) < 1e-6f && std::fabs(m.vx) < 1e-6f &&
                           std::fabs(std::fabs(m.ux) - 1) < 1e-5f && std::fabs(std::fabs(m.vy) - 1) < 1e-5f;
  if (axisAligned && !params.clipOutside) {
    // Whole-pixel placement: the first covered column and row, then a straight copy.
    const bool flipX = m.ux < 0, flipY = m.vy < 0;
    const int px0 = flipX ? int(std::floor(m.ox - 0.5f - kSampleBias)) - (src.w - 1)
                          : int(std::ceil(m.ox - 0.5f - kSampleBias));
    const int py0 = flipY ? int(std::floor(m.oy - 0.5f - kSampleBias)) - (src.h - 1)
                          : int(std::ceil(m.oy - 0.5f - kSampleBias));
    CopyRows<Kind, White>(r, shade, src, px0, py0, flipX, flipY, clip);
    return;
  }
  WalkRows<Kind, White>(r, shade, src, m, clip, params);
}

template <MaterialKind Kind>
void DrawKind(Rasteriser& r, const Shade& shade, const Source& src, const Affine& m, const ClipRect& clip,
              const DrawParams& params) {
  if (shade.tint.white) {
    Draw<Kind, true>(r, shade, src, m, clip, params);
  } else {
    Draw<Kind, false>(r, shade, src, m, clip, params);
  }
}

}  // namespace

void Rasteriser::DrawQuad(const Image& image, int sx, int sy, int w, int h, const Affine& m,
                          const DrawParams& params) {
  if (w <= 0 || h <= 0 || image.pixels.empty()) return;
  if (params.tint.a <= 0) return;
  const int margin = Frame::kMargin;
  ClipRect clip{-margin, -margin, frame_->width + margin, frame_->height + margin};
  if (params.clipInside) {
    clip.x0 = std::max(clip.x0, params.mask.x0);
    clip.y0 = std::max(clip.y0, params.mask.y0);
    clip.x1 = std::min(clip.x1, params.mask.x1);
    clip.y1 = std::min(clip.y1, params.mask.y1);
  }
  if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
  const Shade shade = MakeShade(params, w, h);
  const Source src{image.pixels.data(), image.width, sx, sy, w, h};
  switch (shade.kind) {
    case MaterialKind::Default: DrawKind<MaterialKind::Default>(*this, shade, src, m, clip, params); break;
    case MaterialKind::Recolour: DrawKind<MaterialKind::Recolour>(*this, shade, src, m, clip, params); break;
    case MaterialKind::Shader: DrawKind<MaterialKind::Shader>(*this, shade, src, m, clip, params); break;
  }
}

}  // namespace qm::detail
