// Keeps the glimmet's sprite on the pixel grid while it stands on the ground; in the air the
// sprite just moves with the glimmet.
#pragma once

#include "platform/core/core.h"

namespace qm {

class GroundedCheck2D;

class PlayerSpriteCorrection : public Component {
 public:
  float offsetY = 0;                       // world units; scene-configured
  GroundedCheck2D* GroundCheck = nullptr;  // the glimmet's, on the parent

  void onStart() override;
  void onFrame() override;
};

}  // namespace qm
