// The colour flash: the screen's hue shift pulses out to -75 degrees and back to 0.
#pragma once

#include "platform/core/core.h"

namespace qm {

struct ColorAdjustments;

class PostProcessControl : public Component {
 public:
  ColorAdjustments* colorAdjustments = nullptr;  // of the volume on the same object
  float speed = 0;                               // pulse progress per second; scene-configured
  float timeLeft = 0;                            // 0 = no shift, 1 = full shift
  bool movingForward = false;                    // the shift is on its way back to 0
  bool active = false;

  // A flash asked for while one runs keeps the running one going.
  void ActivateColorAdjust() { active = true; }

  void onCreate() override;
  void onFrame() override;
};

}  // namespace qm
