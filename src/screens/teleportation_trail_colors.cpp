/*
 * Recolours the trail particles once at start; without custom colours the system keeps its own.
 */
#include "screens/teleportation_trail_colors.h"

#include "screens/custom_colors.h"
#include "screens/teleport_gradient.h"

namespace qm {

void TeleportationTrailColors::onStart() {
  const PlayerProperties* colors = CustomColors();
  ParticleSystem* ps = object().GetComponent<ParticleSystem>();
  if (!colors || !ps) return;
  ps->SetColorOverLifetime(TeleportGradient(*colors, {{1, 0}, {1, 0.75f}, {0, 1}}));
}

}  // namespace qm
