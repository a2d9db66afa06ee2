// A zone that clears the level manager's tutorial flag when the glimmet reaches it. Nothing
// else reads that flag, so this changes nothing further.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Collider2D;

class TutorialTriggerRemoveStages : public Component {
 public:
  bool triggered = false;

  void onStart() override;
  void onTriggerEnter(Collider2D& other) override;
};

}  // namespace qm
