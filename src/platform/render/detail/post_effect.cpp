// The post effect: the colour-adjustments hue shift, turning every pixel's hue by a number of
// degrees in HSV space. The art has few colours, so a small cache keyed by colour does most of
// the work.
#include <cmath>

#include "platform/render/detail/rasteriser.h"

namespace qm::detail {
namespace {

Pixel ShiftHue(Pixel p, float turns) {
  float h, s, v;
  mathf::RGBToHSV(ToColor(p), h, s, v);
  h += turns;
  h -= std::floor(h);
  Color c = mathf::HSVToRGB(h, s, v);
  c.a = 1;
  return ToPixel(c);
}

}  // namespace

void Rasteriser::HueShift(float degrees) {
  if (degrees == 0 || mathf::IsBad(degrees)) return;
  if (degrees != hueCacheAngle_) {
    hueCache_.fill(HueEntry{});
    hueCacheAngle_ = degrees;
  }
  const float turns = degrees / 360.0f;
  // Pixels come in runs of one colour; the last one answers most of them.
  Pixel lastKey = 0, lastValue = 0;
  for (Pixel& p : frame_->pixels) {
    const Pixel key = p | 0xFF000000u;
    if (key == lastKey) {
      p = lastValue;
      continue;
    }
    const uint32_t slot = ((key * 2654435761u) >> 20) & 4095u;
    HueEntry& e = hueCache_[slot];
    if (e.key != key) {
      e.key = key;
      e.value = ShiftHue(key, turns);
    }
    lastKey = key;
    lastValue = e.value;
    p = e.value;
  }
}

}  // namespace qm::detail
