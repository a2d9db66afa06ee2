/*
 * Moves the glimmet: each physics step sets its horizontal speed, then works through the jump
 * buffer and the ground test, while each frame updates the spin from the vertical speed. A jump is
 * requested by setting jumpDesired, which JumpCheck() turns into buffer time. After a jump,
 * jumping stays true for a lock-out that holds back both the jump check and the ground test. Level
 * speed changes arrive through SetMoveSpeed().
 */
#include "player/player.h"

#include "audio/sounds.h"
#include "platform/core/object_pool.h"
#include "platform/render/render.h"
#include "player/grounded_check_2d.h"
#include "player/power_bar.h"
#include "player/trail_pixel.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "screens/spinning_slime_colors.h"

namespace qm {
namespace {

// The lock-out after a jump, in physics steps.
constexpr int kJumpLockSteps = 20;
// Vertical speed above which the glimmet spins upwards.
constexpr float kAttackVelocity = 0.25f;
// Squared speed below which the body counts as standing still.
constexpr float kStillSqrSpeed = 1e-10f;

GameState CurrentState() {
  const GameManager* game = GameManager::instance.get();
  // Without a game manager the state reads as Paused: onFrame() then does nothing, but
  // onPhysicsStep() still runs, as it stops only for Finished and Countdown.
  return game ? game->gameState() : GameState::Paused;
}

}  // namespace

float Player::Round(float value, int digits) { return mathf::FloorToDigits(value, digits); }

void Player::onCreate() {
  rig = object().GetComponent<Rigidbody2D>();
  GroundCheck = object().GetComponent<GroundedCheck2D>();
  overlaps_.reserve(16);
}

void Player::onStart() {
  SetPlayerAnimationAndMovement(false);
  if (LevelManager* level = LevelManager::instance.get()) {
    levelSpeedSubscription_ =
        level->OnLevelSpeedChange.Subscribe([this](float speed) { SetMoveSpeed(speed); });
  }
  if (m_PowerBar) m_PowerBar->SetPowerLevel(m_PowerLevel);
  if (trailParticles) {
    if (TrailPixel* first = trailParticles->GetObject().GetComponent<TrailPixel>()) {
      first->StartTrail(transform().position());
    }
  }
  if (teleportPickupLine) teleportPickupLine->SetActive(false);
}

void Player::StartPlayerAnimationAndMovement() {
  if (playerAni) playerAni->SetBool("GamePaused", false);
  SetPlayerAnimationAndMovement(false);
}

void Player::StopPlayerAnimationAndMovement() { SetPlayerAnimationAndMovement(false); }

void Player::SetPlayerAnimationAndMovement(bool /*state*/) { StopSound("TeleportationActive"); }

void Player::onPhysicsStep() {
  const GameState state = CurrentState();
  if (state == GameState::Finished || state == GameState::Countdown) {
    SetPlayerAnimationAndMovement(false);
    return;
  }
  TrailPixelGeneration();
  Move();
  JumpCheck();
  // Comes after JumpCheck(), which therefore decides on the previous step's result. Skipped during
  // the lock-out, so the sensor's grace time cannot put the glimmet back on the ground just after
  // take-off.
  if (!jumping) onGround = GroundCheck && GroundCheck->IsGrounded();
}

void Player::Move() {
  if (!rig) return;
  float s = curMoveSpeed;
  if (!hyperspeedActive) s = mathf::Clamp(s, 0.0f, maxMoveSpeed);
  const float lead =
      levelCenter ? transform().position().x - levelCenter->transform().position().x : minDistance;
  // Added after the clamp, so catching up may exceed maxMoveSpeed. Without a levelCenter the lead
  // equals minDistance and there is no boost.
  if (lead < minDistance) s += BoostedMoveSpeed;
  rig->SetVelocity({s, rig->velocity().y});
}

void Player::JumpCheck() {
  // A request made during the lock-out waits in jumpDesired and fills the buffer at the first
  // check after it.
  if (jumping) return;
  if (jumpDesired) {
    jumpDesired = false;
    jumpBufferCounter = jumpBufferTime;
  } else if (jumpBufferCounter > 0) {
    jumpBufferCounter -= engine().fixedDeltaTime();
  }
  // The buffer lets a press shortly before landing still jump on touching down.
  if (jumpBufferCounter > 0 && onGround) Jump();
}

void Player::Jump() {
  jumpBufferCounter = 0;
  attacking = true;
  jumping = true;
  StartRoutine(DoubleJumpPreventor());
  if (rig) rig->AddImpulse((transform().rotation() * Vec3{0, jumpForce, 0}).xy());
  onGround = false;
  PlaySound("Jump", engine().random().Range(0.9f, 1.1f));
}

Routine Player::DoubleJumpPreventor() {
  attacking = false;
  // Counted in physics steps, not frames: at 0.02 seconds a step, 20 steps last 0.4 seconds.
  for (int i = 0; i < kJumpLockSteps; ++i) co_await NextPhysicsStep{};
  jumping = false;
}

void Player::onFrame() {
  if (CurrentState() != GameState::Running) return;
  const float vy = rig ? rig->velocity().y : 0.0f;
  // Overrides whatever a touch or Jump() put in attacking, except at exactly the threshold, where
  // the flag keeps its value.
  if (vy > kAttackVelocity) {
    attacking = true;
  } else if (vy < kAttackVelocity) {
    attacking = false;
  }
  SpinningCheck();
  if (hyperspeedActive) HyperSpeedActive();
}

void Player::SpinningCheck() {
  const bool spinning = attacking || !onGround;
  if (playerAni) playerAni->SetBool("Roll", spinning);
  if (spinningSlime) spinningSlime->ToggleSlime(spinning);
  if (!spinning) StopSound("Roll");
}

// Besides the speed, this switches the body between moving and halted: a call while it moves
// stores the velocity and zeroes it, and a call while it stands still puts the stored one back. A
// ratio of 0 also removes gravity, so a halted body does not start to fall.
void Player::SetMoveSpeed(float speedRatio) {
  curMoveSpeed = speedRatio;
  if (playerAni) playerAni->SetSpeed(speedRatio);
  if (!rig) return;
  rig->SetGravityScale(speedRatio);
  const Vec2 v = rig->velocity();
  if (v.SqrLength() < kStillSqrSpeed) {
    rig->SetVelocity(lastVelocity);
  } else {
    lastVelocity = v;
    rig->SetVelocity({0, 0});
  }
}

void Player::TogglePlayerVisibility(bool visible) {
  if (spriteRenderer) spriteRenderer->SetEnabled(visible);
  if (rig) {
    // A hidden glimmet's colliders become triggers and no longer hold it up, so its height is
    // frozen to keep it from falling. Rotation is frozen either way.
    rig->SetFreezePositionY(!visible);
    rig->SetFreezeRotation(true);
  }
  if (col) col->SetTrigger(!visible);
  if (col2) col2->SetTrigger(!visible);
}

// Lifts the glimmet out of trail colliders above or around it. A ray hit at y 2 puts it at 2.08;
// the circle is then tested from that new position, and an overlap raises it once more, to 2.16.
void Player::StuckInGroundCheck() {
  PhysicsWorld* world = engine().FindSceneService<PhysicsWorld>();
  if (!world) return;
  Vec3 p = transform().position();
  if (auto hit = world->Raycast(p.xy(), {0, 1}, 1.28f, TrailLayerCheck)) {
    p.y = hit->point.y + 0.08f;
    transform().SetPosition(p);
  }
  if (world->OverlapCircleAll(p.xy(), 0.1f, overlaps_, TrailLayerCheck) > 0) {
    p.y += 0.08f;
    transform().SetPosition(p);
  }
}

}  // namespace qm
