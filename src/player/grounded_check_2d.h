// The ground sensor below the glimmet's feet, with a grace time after leaving an edge.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/core.h"

namespace qm {

class Rigidbody2D;
class Collider2D;

class GroundedCheck2D : public Component {
 public:
  Rigidbody2D* rig = nullptr;
  uint32_t WhatIsGround = 0;      // layer mask; scene-configured
  Object* GroundCheck = nullptr;  // the probe point; scene-configured
  static constexpr float k_GroundedRadius = 0.03f;
  bool Grounded = false;
  float coyoteTimeDuration = 0;  // seconds; scene-configured
  float coyoteTime = 0;          // game time at which the grace time ends
  Event<> OnLandEvent;

  bool IsGrounded() const;

  void onCreate() override;
  void onPhysicsStep() override;

 private:
  std::vector<Collider2D*> overlaps_;
};

}  // namespace qm
