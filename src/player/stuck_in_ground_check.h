// Lifts its object out of the ground, a little at every physics step.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/core.h"

namespace qm {

class Collider2D;

class StuckInGroundCheck : public Component {
 public:
  uint32_t groundLayer = 0;  // layer mask; scene-configured

  void onCreate() override;
  void onPhysicsStep() override;

 private:
  std::vector<Collider2D*> overlaps_;
};

}  // namespace qm
