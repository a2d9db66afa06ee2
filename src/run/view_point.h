// The world point under a screen position as the pixel camera maps it: the position is scaled
// by the viewport's normalised size and moved by the lower-left corner of its pixel rectangle
// before the main camera converts it.
#pragma once

#include "platform/core/math.h"

namespace qm {

class Camera;

Vec2 CorrectScreenToWorldPoint(const Camera& camera, Vec2 position);

}  // namespace qm
