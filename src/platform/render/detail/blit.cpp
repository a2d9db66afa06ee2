// The sprite blit: a rectangle of atlas texels through an affine map into the frame. Unrotated
// sprites at scale 1 (flipped or not) take a straight copy; everything else (rotations about z,
// 3D turns seen through the orthographic projection, scales, slices) walks each covered row
// with the inverse map, sampling the nearest texel under each pixel centre.
//
// The default material blends whole spans: texels are gathered in frame order (straight from
// the atlas row when unflipped at scale 1, one texel row per frame row when axis aligned) and
// mixed four at a time with SSE2, the x86-64 baseline; other builds take the scalar loop.
// Both give the same bytes as the per-texel rule in Put: the rounded mix is exact, so alpha 0
// keeps the pixel and alpha 255 gives the texel without a branch.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    dst = Blend(dst, Mul255(PixelR(texel), tint.r), Mul255(PixelG(texel), tint.g),
                Mul255(PixelB(texel), tint.b), a);
  }
}

// ---------------------------------------------------------------- spans, default material

// Put for the default material, as a value.
template <bool White>
inline Pixel PutDefault(Pixel dst, Pixel texel, const Tint& tint) {
  if constexpr (White) {
    const uint32_t a = PixelA(texel);
    if (a == 0) return dst;
    if (a == 255) return texel;
    return Blend(dst, PixelR(texel), PixelG(texel), PixelB(texel), a);
  } else {
    const uint32_t a = Mul255(PixelA(texel), tint.a);
    if (a == 0) return dst;
    return Blend(dst, Mul255(PixelR(texel), tint.r), Mul255(PixelG(texel), tint.g),
                 Mul255(PixelB(texel), tint.b), a);
  }
}

#if defined(__SSE2__)
// (v + (v >> 8)) >> 8 on eight 16-bit lanes: v / 255 rounded, for v = x * y + 128.
inline __m128i Div255(__m128i v) {
  return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}

// Two pixels widened to 16-bit channels (r, g, b, a each).
inline __m128i MixLanes(__m128i s, __m128i d, __m128i k128, __m128i k255) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m128i v = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(k255, a))), k128);
  return Div255(v);
}

// Four texels over four frame pixels; tint16 is the tint's r, g, b, a twice.
template <bool White>
inline __m128i Blend4(__m128i d, __m128i s, __m128i tint16) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k128 = _mm_set1_epi16(128), k255 = _mm_set1_epi16(255);
  __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
  if constexpr (!White) {
    sl = Div255(_mm_add_epi16(_mm_mullo_epi16(sl, tint16), k128));
    sh = Div255(_mm_add_epi16(_mm_mullo_epi16(sh, tint16), k128));
  }
  const __m128i rl = MixLanes(sl, _mm_unpacklo_epi8(d, zero), k128, k255);
  const __m128i rh = MixLanes(sh, _mm_unpackhi_epi8(d, zero), k128, k255);
  return _mm_or_si128(_mm_packus_epi16(rl, rh), _mm_set1_epi32(int(0xFF000000u)));
}
#endif

// n texels, already in frame order, over n frame pixels. Groups of four that are all clear
// are skipped and, untinted, groups that are all opaque are copied.
template <bool White>
void BlendSpan(Pixel* dst, const Pixel* texels, int n, const Tint& tint) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i tint16 = _mm_set_epi16(short(tint.a), short(tint.b), short(tint.g), short(tint.r),
                                       short(tint.a), short(tint.b), short(tint.g), short(tint.r));
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
    const __m128i sa = _mm_and_si128(s, alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    if constexpr (White) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, alpha)) == 0xFFFF) {
        _mm_storeu_si128(out, s);
        continue;
      }
    }
    _mm_storeu_si128(out, Blend4<White>(_mm_loadu_si128(out), s, tint16));
  }
#endif
  for (; i < n; ++i) dst[i] = PutDefault<White>(dst[i], texels[i], tint);
}

// One colour (opaque bytes) at alpha a over n frame pixels.
void BlendSolidSpan(Pixel* dst, int n, Pixel colour, uint32_t a) {
  if (a == 255) {
    std::fill(dst, dst + n, colour);
    return;
  }
  const uint32_t cr = PixelR(colour), cg = PixelG(colour), cb = PixelB(colour);
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // colour * a + 128 per channel, and 255 - a, for two pixels.
  const short ia = short(255 - a);
  const __m128i add =
      _mm_set_epi16(0, short(cb * a + 128), short(cg * a + 128), short(cr * a + 128), 0,
                    short(cb * a + 128), short(cg * a + 128), short(cr * a + 128));
  const __m128i inv = _mm_set1_epi16(ia);
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  for (; i + 4 <= n; i += 4) {
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    const __m128i d = _mm_loadu_si128(out);
    const __m128i rl = Div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inv), add));
    const __m128i rh = Div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inv), add));
    _mm_storeu_si128(out, _mm_or_si128(_mm_packus_epi16(rl, rh), alpha));
  }
#endif
  for (; i < n; ++i) dst[i] = Blend(dst[i], cr, cg, cb, a);
}

// Texels gathered for a span go through a small buffer in pieces of this many.
constexpr int kGather = 64;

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
    colour =
        PackPixel(uint8_t(Mul255(PixelR(texel), tint.r)), uint8_t(Mul255(PixelG(texel), tint.g)),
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
  const Pixel* Row(int t) const {
    return texels + size_t(sy + h - 1 - t) * size_t(stride) + size_t(sx);
  }
};

// Unrotated at scale 1: rows of texels straight into rows of pixels.
template <MaterialKind Kind, bool White>
void CopyRows(Rasteriser& r, const Shade& shade, const Source& src, int px0, int py0, bool flipX,
              bool flipY, const ClipRect& clip) {
  const int x0 = std::max(px0, clip.x0), x1 = std::min(px0 + src.w, clip.x1);
  const int y0 = std::max(py0, clip.y0), y1 = std::min(py0 + src.h, clip.y1);
  for (int y = y0; y < y1; ++y) {
    const int t = flipY ? (py0 + src.h - 1 - y) : (y - py0);
    const Pixel* texRow = src.Row(t);
    Pixel* row = r.Row(y);
    if constexpr (Kind == MaterialKind::Default) {
      if (!flipX) {
        BlendSpan<White>(row + x0, texRow + (x0 - px0), x1 - x0, shade.tint);
        continue;
      }
      Pixel gathered[kGather];
      for (int x = x0; x < x1; x += kGather) {
        const int n = std::min(kGather, x1 - x);
        for (int j = 0; j < n; ++j) gathered[j] = texRow[px0 + src.w - 1 - (x + j)];
        BlendSpan<White>(row + x, gathered, n, shade.tint);
      }
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      const int s = flipX ? (px0 + src.w - 1 - x) : (x - px0);
      Put<Kind, White>(shade, row[x], texRow[s], float(s) + 0.5f, float(t) + 0.5f);
    }
  }
}

// Any affine map: each row's covered span from the inverse map, nearest texel per pixel.
template <MaterialKind Kind, bool White>
void WalkRows(Rasteriser& r, const Shade& shade, const Source& src, const Affine& m,
              const ClipRect& clip, const DrawParams& params) {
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
      BlendSolidSpan(row + bx0 + k0, k1 - k0, solidColour, solidAlpha);
      continue;
    }
    if constexpr (Kind == MaterialKind::Default) {
      if (!params.clipOutside) {
        // Gathered with the same sums as the per-pixel loop below, then blended as a span.
        Pixel gathered[kGather];
        if (ic == 0.0f) {
          // Axis aligned (scaled and sliced sprites): one texel row for the whole frame row.
          const Pixel* texRow = src.Row(std::clamp(int(t0 + ic * float(k0)), 0, h - 1));
          for (int k = k0; k < k1; k += kGather) {
            const int n = std::min(kGather, k1 - k);
            for (int j = 0; j < n; ++j)
              gathered[j] = texRow[std::clamp(int(s0 + ia * float(k + j)), 0, w - 1)];
            BlendSpan<White>(row + bx0 + k, gathered, n, shade.tint);
          }
        } else {
          for (int k = k0; k < k1; k += kGather) {
            const int n = std::min(kGather, k1 - k);
            for (int j = 0; j < n; ++j) {
              const float s = s0 + ia * float(k + j), t = t0 + ic * float(k + j);
              gathered[j] = src.Row(std::clamp(int(t), 0, h - 1))[std::clamp(int(s), 0, w - 1)];
            }
            BlendSpan<White>(row + bx0 + k, gathered, n, shade.tint);
          }
        }
        continue;
      }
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
void Draw(Rasteriser& r, const Shade& shade, const Source& src, const Affine& m,
          const ClipRect& clip, const DrawParams& params) {
  const bool axisAligned = std::fabs(m.uy) < 1e-6f && std::fabs(m.vx) < 1e-6f &&
                           std::fabs(std::fabs(m.ux) - 1) < 1e-5f &&
                           std::fabs(std::fabs(m.vy) - 1) < 1e-5f;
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
void DrawKind(Rasteriser& r, const Shade& shade, const Source& src, const Affine& m,
              const ClipRect& clip, const DrawParams& params) {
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
    case MaterialKind::Default:
      DrawKind<MaterialKind::Default>(*this, shade, src, m, clip, params);
      break;
    case MaterialKind::Recolour:
      DrawKind<MaterialKind::Recolour>(*this, shade, src, m, clip, params);
      break;
    case MaterialKind::Shader:
      DrawKind<MaterialKind::Shader>(*this, shade, src, m, clip, params);
      break;
  }
}

}  // namespace qm::detail
