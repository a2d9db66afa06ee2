// Comparing panel poses: the transform normalises what it is given, so compare to a few ulps.
#pragma once

#include <cmath>

#include "platform/core/math.h"

namespace qm::test {

inline bool SamePose(Quat a, Quat b) {
  constexpr float kTolerance = 1e-6f;
  return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance &&
         std::fabs(a.z - b.z) < kTolerance && std::fabs(a.w - b.w) < kTolerance;
}

}  // namespace qm::test
