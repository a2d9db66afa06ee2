// On the swipe hint: receives the events its clips send at their ends and hands them to the
// swipe step.
#pragma once

#include "platform/core/core.h"

namespace qm {

class SwipeTutorial;

class SwipeAnimationController : public Component {
 public:
  SwipeTutorial* swipeTutorial = nullptr;  // scene-configured

  // The opening clip has ended: the hint slides.
  void SwipeStartFinished();
  // The closing clip has ended: the hint starts over.
  void SwipeEndFinished();

  void onCreate() override;
};

}  // namespace qm
