// The countdown display: hidden until the run enters the countdown, then its animation and
// sound play once.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Animator;

class Countdown : public Component {
 public:
  bool countdownFinished = false;
  Animator* countdownAni = nullptr;  // trigger "StartCountdown"; scene-configured

  void StartCountDown();

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
};

}  // namespace qm
