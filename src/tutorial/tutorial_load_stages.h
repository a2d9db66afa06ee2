// A zone that appends the start stages once more when the glimmet reaches it, so the tutorial's
// level goes on.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Collider2D;

class TutorialLoadStages : public Component {
 public:
  bool triggered = false;

  void onStart() override;
  void onTriggerEnter(Collider2D& other) override;
};

}  // namespace qm
