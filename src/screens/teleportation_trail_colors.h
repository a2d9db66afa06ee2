// Colours the teleport trail in the player's own colours: each particle a fixed random mix of
// body and shell colour, opaque until the last quarter of its life.
#pragma once

#include "platform/core/core.h"

namespace qm {

class TeleportationTrailColors : public Component {
 public:
  void onStart() override;
};

}  // namespace qm
