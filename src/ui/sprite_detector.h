// A bare clickable sprite with the same dead time after being shown as a Button.
#pragma once

#include "platform/core/core.h"

namespace qm {

class SpriteDetector : public Component {
 public:
  Event<> invokeMethod;         // raised by an accepted click
  float buttonActiveDelay = 0;  // seconds
  float buttonsActiveTime = 0;  // game time from which clicks count

  void onEnable() override;
  void onPointerClick(const PointerEvent& e) override;

 private:
  bool ButtonsInactive() const;
};

}  // namespace qm
