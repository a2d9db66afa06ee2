// The glimmet: running at the level speed with a catch-up boost, jumping with a jump buffer,
// coyote time and a lock-out against a second jump, spinning, freezing with the level speed,
// hiding its body, and pushing itself out of the ground; its power stack and the teleport it
// pays for, hyper speed on the beam, and the slime trail it lays on the ground.
#pragma once

#include <cstdint>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace qm {

class Animator;
class SpriteRenderer;
class ParticleSystem;
class GroundedCheck2D;
class Crown;
class PowerBar;
class CameraShake;
class PostProcessControl;
class ObjectPool;
class SpinningSlimeColors;
class HyperSpeedTimeBar;

class Player : public Component {
 public:
  Animator* playerAni = nullptr;  // bools "GamePaused" and "Roll"
  float maxMoveSpeed = 0;         // world units per second; scene-configured
  float curMoveSpeed = 0;         // the level speed last announced
  float BoostedMoveSpeed = 0;     // world units per second; scene-configured
  float minDistance = 0;          // world units; scene-configured
  Object* levelCenter = nullptr;  // moves with the view; scene-configured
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
  float jumpBufferTime = 0.2f;     // seconds
  float jumpForce = 0.3f;          // impulse
  float jumpBufferCounter = 0;     // seconds
  int m_PowerLevel = 0;            // units; the initial value is scene-configured
  int maxPowerLevel = 0;           // the stack's size; scene-configured
  PowerBar* m_PowerBar = nullptr;  // also where collected drops fly; scene-configured
  float TeleportCost = 0;          // seconds held per unit; scene-configured
  float m_TeleportTimer = 0;       // game time of the last charge (or of the start)
  bool m_TeleportActive = false;
  ParticleSystem* teleportEndBurst = nullptr;        // scene-configured
  ParticleSystem* teleportBeamParticles = nullptr;   // while hidden; scene-configured
  ParticleSystem* teleportLine = nullptr;            // start to target; scene-configured
  Object* teleportPickupLine = nullptr;              // tagged trigger; scene-configured
  CameraShake* cameraShake = nullptr;                // scene-configured
  PostProcessControl* postProcessControl = nullptr;  // scene-configured
  ObjectPool* trailParticles = nullptr;              // trail pixels; scene-configured
  Object* trailStartPos = nullptr;  // child: offset of the trail point; scene-configured
  Vec3 trailPixelPlacement;         // this step's trail point, x on the pixel grid
  Vec3 lastTrailPixelPlacement;     // the last step's, advanced pixel by pixel
  uint32_t TrailLayerCheck = 0;     // the ground layers; scene-configured
  SpinningSlimeColors* spinningSlime = nullptr;    // scene-configured
  Crown* crown = nullptr;                          // scene-configured
  bool tutorialSave = false;                       // a free teleport of the tutorial is in progress
  HyperSpeedTimeBar* hyperSpeedTimeBar = nullptr;  // scene-configured
  float hyperSpeedDuration = 0;                    // seconds; scene-configured
  float hyperSpeedCostInterval = 0;                // seconds per unit taken; scene-configured
  float hyperSpeedYMoveSpeed = 0;     // world units per second of the bobbing; scene-configured
  float hyperSpeedYMoveDistance = 0;  // world units of the bobbing; scene-configured
  float hyperSpeedCostTimer = 0;      // seconds since the last charge; kept between hyper speeds
  float hyperSpeedEndTime = 0;        // game time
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

  // Power: units from drops arrive one every 0.1 s; a loss is heard, flashes, and at two units
  // or fewer shakes the view and vibrates.
  void AddPower(int power);
  void AddPower();
  void RemovePower(int power);
  Routine AddPowerRoutine(int power);
  Object* PowerBarPosition() const;

  // The teleport: the hidden glimmet follows the finger, paid one unit at the end and one per
  // TeleportCost seconds held; it ends by itself the frame after the stack runs empty.
  void TeleportStart(Vec3 startPos, Vec3 endPos);
  void TeleportActive(Vec3 pos);
  void TeleportToPosition();
  void TeleportToPosition(Vec3 position);
  void TeleportParticles(Vec3 startPos, Vec3 endPos);
  Routine TeleportPickupLine(Vec3 startPos, Vec3 endPos);
  // The tutorial's free teleport back into the view.
  void TutorialSave();

  // Hyper speed: the hidden glimmet rides the beam in the middle of the view.
  void ActivateHyperSpeed(Vec3 camPos);
  void HyperSpeedActive();
  void DeactivateHyperSpeed();

  // Counts of the run, for the summary.
  int teleports() const { return teleports_; }
  int hyperSpeeds() const { return hyperSpeeds_; }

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
  void TrailPixelGeneration();

  Subscription levelSpeedSubscription_;
  std::vector<Collider2D*> overlaps_;
  int teleports_ = 0;
  int hyperSpeeds_ = 0;
};

}  // namespace qm
