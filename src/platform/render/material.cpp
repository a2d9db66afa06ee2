// Pixels, colours and materials with named parameters.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/render.h"

namespace qm {
namespace {

// Converts between float colours and packed 8-bit pixels, and keeps a material's colours and
// numbers in lists searched by name. Setters replace or append, and refuse values that aren't
// finite. Getters give white or 0 for an unknown name, so a caller that must tell the difference
// asks HasColor or HasFloat.
uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  return uint8_t(std::lround(v * 255.0f));
}

bool Finite(Color c) {
  return !mathf::IsBad(c.r) && !mathf::IsBad(c.g) && !mathf::IsBad(c.b) && !mathf::IsBad(c.a);
}

}  // namespace

Pixel ToPixel(Color c) { return PackPixel(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)); }

// A byte turned into a float here comes back unchanged from ToPixel, which rounds to the nearest
// step: 128 / 255 * 255 gives 128 again.
Color ToColor(Pixel p) {
  return {PixelR(p) / 255.0f, PixelG(p) / 255.0f, PixelB(p) / 255.0f, PixelA(p) / 255.0f};
}

Material Material::Recolour() {
  Material m;
  m.kind_ = MaterialKind::Recolour;
  m.name_ = "Recolour";
  // Starting from the marker colours makes the recolour an identity: each marker maps to itself
  // until SetColor changes it.
  m.colors_.push_back({"ShellColor", ToColor(kShellMarker)});
  m.colors_.push_back({"BodyColor", ToColor(kBodyMarker)});
  return m;
}

Material Material::WithShader(std::string name, PixelShader shader) {
  Material m;
  m.kind_ = MaterialKind::Shader;
  m.name_ = std::move(name);
  m.shader_ = shader;
  return m;
}

bool Material::SetColor(std::string_view name, Color c) {
  // A refused colour leaves the earlier value in place. Values above 1 are kept here and only cut
  // to 255 by ToPixel.
  if (!Finite(c)) {
    Log::Warning("render", "Material colour is not a number: " + std::string(name));
    return false;
  }
  for (ColorParam& p : colors_) {
    if (p.name == name) {
      p.value = c;
      return true;
    }
  }
  colors_.push_back({std::string(name), c});
  return true;
}

Color Material::GetColor(std::string_view name) const {
  for (const ColorParam& p : colors_) {
    if (p.name == name) return p.value;
  }
  return Color::White();
}

bool Material::HasColor(std::string_view name) const {
  return std::any_of(colors_.begin(), colors_.end(),
                     [&](const ColorParam& p) { return p.name == name; });
}

bool Material::SetFloat(std::string_view name, float value) {
  if (mathf::IsBad(value)) {
    Log::Warning("render", "Material value is not a number: " + std::string(name));
    return false;
  }
  for (FloatParam& p : floats_) {
    if (p.name == name) {
      p.value = value;
      return true;
    }
  }
  floats_.push_back({std::string(name), value});
  return true;
}

float Material::GetFloat(std::string_view name) const {
  for (const FloatParam& p : floats_) {
    if (p.name == name) return p.value;
  }
  return 0;
}

bool Material::HasFloat(std::string_view name) const {
  return std::any_of(floats_.begin(), floats_.end(),
                     [&](const FloatParam& p) { return p.name == name; });
}

}  // namespace qm
