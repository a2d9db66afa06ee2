// The tap step: the run waits in TapAndPickupTutorialPause with a tapping hint until the player
// taps, which jumps and resumes the run (the touch controls do both).
#pragma once

#include "platform/core/core.h"
#include "run/game_state.h"

namespace qm {

class Collider2D;

class TapTutorial : public Component {
 public:
  Object* inputAnimation = nullptr;  // the tapping hint, a child; scene-configured
  float gameSpeed = 0;               // level speed while waiting; scene-configured
  bool triggered = false;

  // Every change of the run's state to Running once the step has fired: the step is done and
  // the level goes back to its default speed. Listens for the whole scene, also while the
  // step's object is inactive, so a later pause that ends also restores the default speed.
  void TutorialCompleted(GameState gameState);

  void onCreate() override;
  void onStart() override;
  void onTriggerEnter(Collider2D& other) override;

 private:
  Subscription stateSubscription_;
};

}  // namespace qm
