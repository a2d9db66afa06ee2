// The swipe step: the run waits in SwipeTutorialPause with the power bar highlighted and a
// swiping hint looping across the screen until the player swipes, which teleports and resumes
// the run (the touch controls do both).
#pragma once

#include "platform/core/core.h"

namespace qm {

class Animator;
class Collider2D;

// The hint's phase: its opening clip plays at the start point, it slides to the end point,
// its closing clip plays.
enum class SwipeAnimationState : int { Start = 0, Move = 1, End = 2 };

class SwipeTutorial : public Component {
 public:
  Animator* inputAnimation = nullptr;  // the swiping hint, a child; scene-configured
  Object* startPosSwipe = nullptr;     // scene-configured
  Object* endPosSwipe = nullptr;       // scene-configured
  float swipeSpeed = 0;                // world units per second; scene-configured
  float gameSpeed = 0;                 // level speed while waiting; scene-configured
  bool triggered = false;
  SwipeAnimationState swipeState = SwipeAnimationState::Start;

  // The hint is this close to its end point when it has arrived.
  static constexpr float kArrived = 0.001f;  // world units

  void SwipeStartAnimFinished();
  void SwipeEndAnimFinished();
  void SwipeAnimationPlayer();

  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(Collider2D& other) override;
};

}  // namespace qm
