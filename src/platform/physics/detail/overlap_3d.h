// Exact overlap tests of spheres and oriented boxes.
#pragma once

#include "platform/core/math.h"

namespace qm::detail {

struct Volume3D {
  bool sphere = false;
  Vec3 center;
  float radius = 0;                                  // sphere
  Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // box, unit axes
  Vec3 halfExtents;                                  // box
};

bool Overlap(const Volume3D& a, const Volume3D& b);

}  // namespace qm::detail
