/*
 * Collects the player's jump flag each frame, turns it into a time buffer at the next physics
 * step, and applies an impulse on every step while that buffer is above zero.
 */
#include "player/jump.h"

#include "audio/sounds.h"
#include "platform/physics/physics.h"
#include "player/grounded_check_2d.h"
#include "player/player.h"

namespace qm {

void Jump::onCreate() {
  rig = object().GetComponent<Rigidbody2D>();
  groundCheck = object().GetComponent<GroundedCheck2D>();
  player = engine().FindObjectOfType<Player>();
}

void Jump::onFrame() {
  const Player* p = player.get();
  // Kept set until a physics step takes it, as several frames may pass between two steps.
  desiredJump = desiredJump || (p && p->jumping);
}

void Jump::onPhysicsStep() {
  onGround = groundCheck && groundCheck->IsGrounded();
  if (desiredJump) {
    desiredJump = false;
    jumpBufferCounter = jumpBufferTime;
  } else if (jumpBufferCounter > 0) {
    jumpBufferCounter -= engine().deltaTime();
  }
  if (jumpBufferCounter > 0) JumpAction();
}

void Jump::JumpAction() {
  if (rig) rig->AddImpulse((transform().rotation() * Vec3{0, jumpForce, 0}).xy());
  PlaySound("Jump", engine().random().Range(0.9f, 1.1f));
}

}  // namespace qm
