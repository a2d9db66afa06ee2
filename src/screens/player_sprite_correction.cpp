/*
 * While grounded, places the sprite at its parent's position with y snapped to the pixel grid.
 */
#include "screens/player_sprite_correction.h"

#include <cmath>

#include "player/grounded_check_2d.h"

namespace qm {

void PlayerSpriteCorrection::onStart() {
  if (Object* parent = object().parent()) {
    GroundCheck = parent->GetComponent<GroundedCheck2D>();
  }
}

void PlayerSpriteCorrection::onFrame() {
  Object* parent = object().parent();
  if (!parent || !GroundCheck || !GroundCheck->IsGrounded()) return;
  const Vec3 p = parent->transform().position();
  // Starts from the parent's position each time, so offsetY does not add up over frames.
  transform().SetPosition({p.x, SnapToPixel(p.y) + offsetY, p.z});
}

}  // namespace qm
