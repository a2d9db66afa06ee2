#include "screens/spinning_slime_colors.h"

#include "screens/slime.h"

namespace qm {

void SpinningSlimeColors::onStart() {
  ps = gameObject().GetComponent<ParticleSystem>();
  emission.system = ps;
  emission.SetEnabled(false);
  collisionEvents.reserve(slime::kCollisionEventCapacity);
  if (!ps) return;
  slime::ApplyBodyColor(*ps);
  ps->SetCollisionListener([this](GameObject& other) { OnParticleCollision(other); });
}

void SpinningSlimeColors::ToggleSlime(bool active) { emission.SetEnabled(active); }

void SpinningSlimeColors::OnParticleCollision(GameObject& other) {
  if (ps) slime::LeaveTrailPixels(*ps, other, collisionEvents, trailParticles);
}

}  // namespace qm
