// The rasteriser: draws textured quads and squares into the frame, one primitive per file
// (blit.cpp, fill.cpp, recolour.cpp, post_effect.cpp). Frame coordinates are game pixels with
// the origin at the visible frame's lower-left corner, y up; the margin lies outside 0..size.
#pragma once

#include <array>
#include <cstdint>

#include "platform/render/render.h"

namespace qm::detail {

// Pixel centres are sampled this far up and right of their middle, so a sprite edge that lands
// exactly on a half pixel (a 5-wide sprite centred on a pixel edge) always falls the same way.
inline constexpr float kSampleBias = 1.0f / 64.0f;

// Frame pixel = origin + u * s + v * t for texel coordinates (s, t) from the source rectangle's
// lower-left corner.
struct Affine {
  float ox = 0, oy = 0;
  float ux = 1, uy = 0;
  float vx = 0, vy = 1;
};

struct ClipRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // frame pixels, half open
};

// The six marker values and what they become under a recolour material.
struct RecolourTable {
  std::array<Pixel, 6> from{};
  std::array<Pixel, 6> to{};
};
RecolourTable MakeRecolourTable(const Material& material);
// The texel under the table (alpha kept); texels that are no marker pass unchanged.
inline Pixel Recolour(const RecolourTable& table, Pixel texel) {
  const Pixel rgb = texel & 0x00FFFFFFu;
  for (int i = 0; i < 6; ++i) {
    if (rgb == table.from[size_t(i)])
      return (table.to[size_t(i)] & 0x00FFFFFFu) | (texel & 0xFF000000u);
  }
  return texel;
}

struct DrawParams {
  Color tint = Color::White();
  const Material* material = nullptr;  // null = default
  bool clipInside = false;             // draw only inside `mask`
  bool clipOutside = false;            // draw only outside `mask`
  ClipRect mask;
};

class Rasteriser {
 public:
  // Starts a frame: size, where the world lies (frame pixels per world unit and the world point
  // of the frame's lower-left corner), background colour.
  void Begin(Frame& frame, float pixelsPerUnit, Vec2 worldAtOrigin, Pixel background);

  Vec2 WorldToFrame(Vec2 world) const {
    return {(world.x - worldAtOrigin_.x) * pixelsPerUnit_,
            (world.y - worldAtOrigin_.y) * pixelsPerUnit_};
  }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  int width() const { return frame_->width; }
  int height() const { return frame_->height; }

  // A source rectangle (sx, sy top-left, w x h texels) of an image through an affine map.
  void DrawQuad(const Image& image, int sx, int sy, int w, int h, const Affine& map,
                const DrawParams& params);
  // A solid rectangle of frame pixels [x0, x1) x [y0, y1), alpha blended.
  void FillRect(int x0, int y0, int x1, int y1, Color color, const DrawParams& params);
  // The colour-adjustments hue shift over the whole frame.
  void HueShift(float degrees);

  // Blends src (straight alpha 0..255) over the frame pixel at buffer index.
  Pixel* Row(int y) {
    return frame_->pixels.data() +
           size_t(frame_->height - 1 - y + Frame::kMargin) * size_t(frame_->stride()) +
           Frame::kMargin;
  }

 private:
  Frame* frame_ = nullptr;
  float pixelsPerUnit_ = 100;
  Vec2 worldAtOrigin_;
  // Hue shift cache: direct mapped by colour, refilled when the angle changes.
  struct HueEntry {
    Pixel key = 0;  // never a real key: every key is opaque
    Pixel value = 0;
  };
  std::array<HueEntry, 4096> hueCache_{};
  float hueCacheAngle_ = 0;
};

// Straight-alpha blend of (r, g, b) with alpha a (0..255) over dst; the frame stays opaque.
inline Pixel Blend(Pixel dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint32_t ia = 255 - a;
  const uint32_t dr = PixelR(dst), dg = PixelG(dst), db = PixelB(dst);
  // (x + 127) / 255 done exactly with the usual multiply-shift.
  auto mix = [](uint32_t s, uint32_t d, uint32_t sa, uint32_t da) {
    uint32_t v = s * sa + d * da + 128;
    return (v + (v >> 8)) >> 8;
  };
  return PackPixel(uint8_t(mix(r, dr, a, ia)), uint8_t(mix(g, dg, a, ia)),
                   uint8_t(mix(b, db, a, ia)), 255);
}

}  // namespace qm::detail
