// The player's own colours, when the player chose to use them; null otherwise (and in scenes
// without a profile), so every colour effect keeps its template colours.
#pragma once

#include "profile/player_properties.h"

namespace qm {

inline const PlayerProperties* CustomColors() {
  const PlayerProperties* profile = PlayerProperties::instance.get();
  return profile && profile->useCustomColors ? profile : nullptr;
}

}  // namespace qm
