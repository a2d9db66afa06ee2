// The two-gradient colour of the teleport's particles: constant body colour and constant shell
// colour, mixed per particle, with the given alpha keys.
#pragma once

#include <vector>

#include "platform/render/render.h"
#include "profile/player_properties.h"

namespace qm {

inline MinMaxGradient TeleportGradient(const PlayerProperties& colors,
                                       const std::vector<GradientAlphaKey>& alphaKeys) {
  const Color body = colors.bodyColor;
  const Color shell = colors.shellColor;
  return MinMaxGradient(Gradient({{body, 0}, {body, 0}}, alphaKeys),
                        Gradient({{shell, 0}, {shell, 0}}, alphaKeys));
}

}  // namespace qm
