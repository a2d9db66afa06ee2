// Colours the teleport's particles in the player's own colours: each particle a fixed random
// mix of body and shell colour, fading over its whole life.
#pragma once

#include "platform/core/core.h"

namespace qm {

class TeleportationColors : public Component {
 public:
  void onStart() override;
};

}  // namespace qm
