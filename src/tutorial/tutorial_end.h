// The end of the tutorial: the closing message window opens and the run stops, paused, with the
// level (and so the glimmet) at speed 0. Nothing is stored.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Collider2D;

class TutorialEnd : public Component {
 public:
  bool triggered = false;

  void onStart() override;
  void onTriggerEnter(Collider2D& other) override;
};

}  // namespace qm
