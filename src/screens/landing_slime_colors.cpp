/*
 * Starting up finds the parent's body and the object's own particle system, tints the particles
 * and registers a collision listener. ToggleSlime then emits one burst if the fall was fast
 * enough. Each reported collision goes to the shared slime code, which leaves the trail pixels.
 */
#include "screens/landing_slime_colors.h"

#include "platform/physics/physics.h"
#include "run/game_manager.h"
#include "screens/slime.h"

namespace qm {

namespace {
// A landing throws 5 to 9 drops, each alive for 10 seconds.
constexpr int kMinDrops = 5;
constexpr int kMaxDropsExclusive = 10;
constexpr float kDropLifetime = 10;
}  // namespace

void LandingSlimeColors::onStart() {
  if (Object* parent = object().parent()) rig = parent->GetComponent<Rigidbody2D>();
  ps = object().GetComponent<ParticleSystem>();
  collisionEvents.reserve(slime::kCollisionEventCapacity);
  if (!ps) return;
  slime::ApplyBodyColor(*ps);
  ps->SetCollisionListener([this](Object& other) { OnParticleCollision(other); });
}

void LandingSlimeColors::ToggleSlime(bool /*active*/) {
  const GameManager* game = GameManager::instance.get();
  if (!game || game->gameState() != GameState::Running || !rig || !ps) return;
  // With a trigger of -8, a landing at -10 throws drops and one at -5 does not.
  if (rig->velocity().y > landingVelocityMinTrigger) return;
  ps->Emit(engine().random().Range(kMinDrops, kMaxDropsExclusive), kDropLifetime);
}

void LandingSlimeColors::OnParticleCollision(Object& other) {
  if (ps) slime::LeaveTrailPixels(*ps, other, collisionEvents, trailParticles);
}

}  // namespace qm
