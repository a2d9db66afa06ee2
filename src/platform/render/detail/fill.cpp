// Solid rectangles (particles without a sprite, the frame's background).
#include <algorithm>

#include "platform/render/detail/rasteriser.h"

namespace qm::detail {

// Clears the frame and fills rectangles given in frame pixels. Begin comes first in each frame,
// because it sets the frame pointer and the world mapping that the drawing methods read. FillRect
// cuts its rectangle to the drawable area, then writes it row by row.
void Rasteriser::Begin(Frame& frame, float pixelsPerUnit, Vec2 worldAtOrigin, Pixel background) {
  frame_ = &frame;
  pixelsPerUnit_ = pixelsPerUnit;
  worldAtOrigin_ = worldAtOrigin;
  const Pixel opaque = background | 0xFF000000u;
  std::fill(frame.pixels.begin(), frame.pixels.end(), opaque);
}

void Rasteriser::FillRect(int x0, int y0, int x1, int y1, Color color, const DrawParams& params) {
  const int margin = Frame::kMargin;
  // Row does no bounds check, so this cut to the frame plus its margin keeps the writes inside the
  // buffer.
  x0 = std::max(x0, -margin);
  y0 = std::max(y0, -margin);
  x1 = std::min(x1, frame_->width + margin);
  y1 = std::min(y1, frame_->height + margin);
  if (params.clipInside) {
    x0 = std::max(x0, params.mask.x0);
    y0 = std::max(y0, params.mask.y0);
    x1 = std::min(x1, params.mask.x1);
    y1 = std::min(y1, params.mask.y1);
  }
  if (x0 >= x1 || y0 >= y1) return;
  const Pixel p = ToPixel(color * params.tint);
  const uint32_t a = PixelA(p);
  if (a == 0) return;
  for (int y = y0; y < y1; ++y) {
    Pixel* row = Row(y);
    for (int x = x0; x < x1; ++x) {
      if (params.clipOutside && x >= params.mask.x0 && x < params.mask.x1 && y >= params.mask.y0 &&
          y < params.mask.y1) {
        continue;
      }
      // At full alpha Blend would give the same colour, so the old pixel isn't read.
      row[x] = a == 255 ? (p | 0xFF000000u) : Blend(row[x], PixelR(p), PixelG(p), PixelB(p), a);
    }
  }
}

}  // namespace qm::detail
