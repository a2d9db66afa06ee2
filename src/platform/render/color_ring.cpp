// The colour wheel's segment rule and the ring material that draws it.
#include <cmath>
#include <numbers>

#include "platform/render/render.h"

namespace qm {
namespace {

double Wrap01(double t) { return t - std::floor(t); }

// The shader's parameters, read once per pixel; unset ones take the wheel's defaults.
float FloatOr(const Material& m, std::string_view name, float fallback) {
  return m.HasFloat(name) ? m.GetFloat(name) : fallback;
}

Pixel RingPixel(const Material& m, Pixel texel, float u, float v) {
  if (PixelA(texel) == 0) return texel;
  const int colors = static_cast<int>(FloatOr(m, "_ColorsCount", 24));
  const int wheels = static_cast<int>(FloatOr(m, "_WheelsCount", 2));
  if (colors < 2 || wheels < 1) return texel;
  const double marker = m.GetFloat("_PickerAngle");
  const double angle =
      Wrap01(std::atan2(double(v) - 0.5, double(u) - 0.5) / (2 * std::numbers::pi));
  // Angles measured from the marker, -0.5..0.5 turns: the seam falls opposite it.
  double fromMarker = Wrap01(angle - marker + 0.5) - 0.5;
  if (std::fabs(fromMarker) < m.GetFloat("_PickerWidth")) fromMarker = 0;
  const double place =
      ColorRingPlace(marker + fromMarker, m.GetFloat("_StartingAngle"), m.GetFloat("_Hue"), wheels);
  const ColorRingPick pick =
      ColorRingColor(place, colors, FloatOr(m, "_Sat", 1), FloatOr(m, "_Val", 1));
  // The art's brightness shades the segment colour (a darker rim stays darker).
  const float shade = PixelR(texel) / 255.0f;
  Color c = pick.color;
  c = {c.r * shade, c.g * shade, c.b * shade, PixelA(texel) / 255.0f};
  return ToPixel(c);
}

}  // namespace

void HsvToRgb(double h, double s, double v, double rgb[3]) {
  h = Wrap01(h);
  if (s <= 0) {
    rgb[0] = rgb[1] = rgb[2] = v;
    return;
  }
  const double h6 = h * 6;
  const int sector = static_cast<int>(std::floor(h6)) % 6;
  const double f = h6 - std::floor(h6);
  const double p = v * (1 - s);
  const double q = v * (1 - s * f);
  const double t = v * (1 - s * (1 - f));
  const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  for (int i = 0; i < 3; ++i) rgb[i] = table[sector][i];
}

double ColorRingPlace(double markerTurns, double startingAngle, double hue, int wheelsCount) {
  const double w = wheelsCount;
  // The remainders keep the sign of the dividend, as the wheel's rotation rule has it.
  return std::fmod((markerTurns + startingAngle / 360.0 + std::fmod(hue, w)) / w, 1.0);
}

ColorRingPick ColorRingColor(double place, int colorsCount, double sat, double val) {
  ColorRingPick pick;
  const double n = colorsCount;
  const int k = static_cast<int>(place * n);  // toward zero
  pick.hue = k / (n - 1);
  double rgb[3];
  if (place > 1 || place <= 1 - 1 / n) {
    HsvToRgb(pick.hue, sat, val, rgb);
  } else {
    pick.grey = true;
    HsvToRgb(0, 0, (val - sat + 0.75) / 1.5, rgb);
  }
  pick.color = {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]),
                1};
  return pick;
}

Material ColorRingMaterial() { return Material::WithShader("ColorRing", RingPixel); }

}  // namespace qm
