// One point for every fixed distance its object travels along x: the distance score.
#pragma once

#include "platform/core/core.h"

namespace qm {

class DistanceScoreCalc : public Component {
 public:
  float lastDistance = 0;        // world x at which points were last paid
  float travelDistanceStep = 0;  // world units per point; scene-configured, positive
  float pointsModifier = 0;      // 1 / travelDistanceStep

  void PointsToAdd();

  void onCreate() override;
  void onFrame() override;
};

}  // namespace qm
