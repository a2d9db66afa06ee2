/*
 * Sets up the particle system at start, lets ToggleSlime switch its emission and passes collisions
 * to the shared slime code.
 */
#include "screens/spinning_slime_colors.h"

#include "screens/slime.h"

namespace qm {

void SpinningSlimeColors::onStart() {
  ps = object().GetComponent<ParticleSystem>();
  emission.system = ps;
  // Nothing is thrown until ToggleSlime(true).
  emission.SetEnabled(false);
  collisionEvents.reserve(slime::kCollisionEventCapacity);
  if (!ps) return;
  slime::ApplyBodyColor(*ps);
  ps->SetCollisionListener([this](Object& other) { OnParticleCollision(other); });
}

void SpinningSlimeColors::ToggleSlime(bool active) { emission.SetEnabled(active); }

void SpinningSlimeColors::OnParticleCollision(Object& other) {
  if (ps) slime::LeaveTrailPixels(*ps, other, collisionEvents, trailParticles);
}

}  // namespace qm
