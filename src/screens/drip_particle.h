// An object that switches itself off a fixed time after it was switched on.
#pragma once

#include "platform/core/core.h"

namespace qm {

class DripParticle : public Component {
 public:
  float lifetime = 0;   // seconds; template-configured
  float startTime = 0;  // game time it was enabled

  void onEnable() override;
  void onFrame() override;
};

}  // namespace qm
