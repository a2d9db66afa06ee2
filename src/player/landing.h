// The landing sound, for a landing fast enough to be heard.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Rigidbody2D;

class Landing : public Component {
 public:
  float landingVelocityMinTrigger = 0;  // world units per second; scene-configured
  Rigidbody2D* rig = nullptr;

  void PlaySound();

  void onCreate() override;
};

}  // namespace qm
