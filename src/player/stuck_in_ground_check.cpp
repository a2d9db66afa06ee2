/*
 * Probes a small circle just above the object's origin at each physics step and, while it overlaps
 * ground, raises the object by 0.08 world units.
 */
#include "player/stuck_in_ground_check.h"

#include "platform/physics/physics.h"

namespace qm {

void StuckInGroundCheck::onCreate() { overlaps_.reserve(16); }

void StuckInGroundCheck::onPhysicsStep() {
  PhysicsWorld* world = engine().FindSceneService<PhysicsWorld>();
  if (!world) return;
  const Vec3 p = transform().position();
  if (world->OverlapCircleAll(Vec2{p.x, p.y + 0.05f}, 0.1f, overlaps_, groundLayer) > 0) {
    transform().SetPosition({p.x, p.y + 0.08f, p.z});
  }
}

}  // namespace qm
