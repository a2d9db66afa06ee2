// The glimmet: running at the level speed with a catch-up boost, jumping with a jump buffer,
// coyote time and a lock-out against a second jump, spinning, freezing with the level speed,
// hiding its body, and pushing itself out of the ground.
#pragma once

#include <cstdint>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace qm {

class Animator;
class SpriteRenderer;
class GroundedCheck2D;
class Crown;

class Player : public Component {
 public:
  Animator* playerAni = nullptr;      // bools "GamePaused" and "Roll"
  float maxMoveSpeed = 0;             // world units per second; scene-configured
  float curMoveSpeed = 0;             // the level speed last announced
  float BoostedMoveSpeed = 0;         // world units per second; scene-configured
  float minDistance = 0;              // world units; scene-configured
  GameObject* levelCenter = nullptr;  // moves with the view; scene-configured
  Vec2 lastVelocity;
  Rigidbody2D* rig = nullptr;
  GroundedCheck2D* GroundCheck = nullptr;
  Collider2D* col = nullptr;                 // scene-configured
  Collider2D* col2 = nullptr;                // scene-configured
  SpriteRenderer* spriteRenderer = nullptr;  // scene-configured
  bool onGround = false;
  bool attacking = false;
  bool jumping = false;
  bool jumpDesired = false;
  float jumpBufferTime = 0.2f;  // seconds
  float jumpForce = 0.3f;       // impulse
  float jumpBufferCounter = 0;  // seconds
  int m_PowerLevel = 0;
  GameObject* m_PowerBar = nullptr;  // where collected drops fly; scene-configured
  bool m_TeleportActive = false;
  uint32_t TrailLayerCheck = 0;  // the ground layers; scene-configured
  Crown* crown = nullptr;        // scene-configured
  bool tutorialSave = false;
  bool hyperspeedActive = false;

  void SetJumpDesired() { jumpDesired = true; }
  void SetMoveSpeed(float speedRatio);
  void StartPlayerAnimationAndMovement();
  void StopPlayerAnimationAndMovement();
  void SetPlayerAnimationAndMovement(bool state);
  void TogglePlayerVisibility(bool visible);
  void StuckInGroundCheck();
  static float Round(float value, int digits);
  bool IsTeleportActive() const { return m_TeleportActive; }
  bool IsHyperSpeedActive() const { return hyperspeedActive; }

  void onCreate() override;
  void onStart() override;
  void onPhysicsStep() override;
  void onFrame() override;

 private:
  void Move();
  void JumpCheck();
  void Jump();
  void SpinningCheck();
  Routine DoubleJumpPreventor();

  Subscription levelSpeedSubscription_;
  std::vector<Collider2D*> overlaps_;
};

}  // namespace qm
