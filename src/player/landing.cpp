/*
 * Plays one of two landing sounds, picked at random, when the body falls fast enough.
 */
#include "player/landing.h"

#include "audio/sounds.h"
#include "platform/physics/physics.h"

namespace qm {

void Landing::onCreate() { rig = object().GetComponent<Rigidbody2D>(); }

void Landing::PlaySound() {
  // Falling is negative: a trigger of -2 passes -3 and stops -1.
  if (!rig || !(rig->velocity().y < landingVelocityMinTrigger)) return;
  Random& r = engine().random();
  const char* name = r.Value() < 0.5f ? "Landing1" : "Landing2";
  PlayOneShotSound(name, r.Range(0.7f, 1.3f));
}

}  // namespace qm
