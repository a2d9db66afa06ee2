/*
 * Binds two clip events to methods that move the swipe step on to its next state.
 */
#include "tutorial/swipe_animation_controller.h"

#include "tutorial/swipe_tutorial.h"

namespace qm {

void SwipeAnimationController::onCreate() {
  // The names must match those the clips send.
  BindMethod("SwipeStartFinished", [this] { SwipeStartFinished(); });
  BindMethod("SwipeEndFinished", [this] { SwipeEndFinished(); });
}

void SwipeAnimationController::SwipeStartFinished() {
  if (swipeTutorial) swipeTutorial->swipeState = SwipeAnimationState::Move;
}

void SwipeAnimationController::SwipeEndFinished() {
  if (swipeTutorial) swipeTutorial->SwipeEndAnimFinished();
}

}  // namespace qm
