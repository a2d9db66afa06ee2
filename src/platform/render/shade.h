// The one rule for the light and dark shades of a colour: the glimmet's art marks its shell and
// body with a base, a light and a dark marker colour, and the recolouring swaps each for the
// same shade of the player's colour. The pixel-art tool draws the markers by the same rule, so
// the two always agree. Header-only for the tool's sake.
#pragma once

#include <cmath>
#include <cstdint>

namespace qm::shade {

inline std::uint8_t Light(std::uint8_t c) {
  return static_cast<std::uint8_t>(std::lround(double(c) + (255.0 - double(c)) * 0.4));
}
inline std::uint8_t Dark(std::uint8_t c) {
  return static_cast<std::uint8_t>(std::lround(double(c) * 0.65));
}

}  // namespace qm::shade
