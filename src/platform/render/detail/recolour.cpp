// The shell/body recolour material: the art's six marker values (two base colours and their
// light and dark shades) become the material's two colours, shaded by the same rule.
#include <cmath>

#include "platform/render/detail/rasteriser.h"
#include "platform/render/shade.h"

namespace qm {
namespace {}  // namespace

Pixel ShadeLight(Pixel base) {
  return PackPixel(shade::Light(PixelR(base)), shade::Light(PixelG(base)),
                   shade::Light(PixelB(base)), PixelA(base));
}

Pixel ShadeDark(Pixel base) {
  return PackPixel(shade::Dark(PixelR(base)), shade::Dark(PixelG(base)), shade::Dark(PixelB(base)),
                   PixelA(base));
}

namespace detail {

RecolourTable MakeRecolourTable(const Material& material) {
  RecolourTable table;
  const Pixel shell = ToPixel(material.GetColor("ShellColor")) | 0xFF000000u;
  const Pixel body = ToPixel(material.GetColor("BodyColor")) | 0xFF000000u;
  const Pixel markers[2] = {kShellMarker, kBodyMarker};
  const Pixel colours[2] = {shell, body};
  for (size_t i = 0; i < 2; ++i) {
    table.from[i * 3 + 0] = ShadeLight(markers[i]) & 0x00FFFFFFu;
    table.from[i * 3 + 1] = markers[i] & 0x00FFFFFFu;
    table.from[i * 3 + 2] = ShadeDark(markers[i]) & 0x00FFFFFFu;
    table.to[i * 3 + 0] = ShadeLight(colours[i]);
    table.to[i * 3 + 1] = colours[i];
    table.to[i * 3 + 2] = ShadeDark(colours[i]);
  }
  return table;
}

}  // namespace detail
}  // namespace qm
