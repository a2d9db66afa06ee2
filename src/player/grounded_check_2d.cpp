/*
 * Tests a small circle at the probe point for ground colliders on each physics step, skipping its
 * own object, and raises the landing event on first contact. Losing contact starts a grace time
 * during which IsGrounded() still answers true.
 */
#include "player/grounded_check_2d.h"

#include "platform/physics/physics.h"

namespace qm {

void GroundedCheck2D::onCreate() {
  rig = object().GetComponent<Rigidbody2D>();
  overlaps_.reserve(16);
}

bool GroundedCheck2D::IsGrounded() const {
  if (engine().time() <= coyoteTime) return true;
  return Grounded;
}

void GroundedCheck2D::onPhysicsStep() {
  const bool wasGrounded = Grounded;
  Grounded = false;
  PhysicsWorld* world = engine().FindSceneService<PhysicsWorld>();
  if (!world) return;
  const Vec2 probe =
      (GroundCheck ? GroundCheck->transform().position() : transform().position()).xy();
  world->OverlapCircleAll(probe, k_GroundedRadius, overlaps_, WhatIsGround);
  for (Collider2D* c : overlaps_) {
    if (&c->object() == &object()) continue;
    Grounded = true;
    if (!wasGrounded) OnLandEvent.Raise();
  }
  // With a duration of 0.1, contact lost at time 5.0 keeps IsGrounded() true up to 5.1.
  if (wasGrounded && !Grounded) coyoteTime = engine().time() + coyoteTimeDuration;
}

}  // namespace qm
