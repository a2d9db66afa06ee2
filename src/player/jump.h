// A jump with its own buffer, separate from the glimmet's: it pushes at every physics step
// until its buffer has run out.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Rigidbody2D;
class GroundedCheck2D;
class Player;

class Jump : public Component {
 public:
  float jumpBufferTime = 0.2f;  // seconds
  float jumpForce = 0.3f;       // impulse
  float jumpBufferCounter = 0;
  bool jumping = false;
  Rigidbody2D* rig = nullptr;
  GroundedCheck2D* groundCheck = nullptr;
  Ref<Player> player;
  bool onGround = false;
  bool desiredJump = false;

  void JumpAction();

  void onCreate() override;
  void onFrame() override;
  void onPhysicsStep() override;
};

}  // namespace qm
