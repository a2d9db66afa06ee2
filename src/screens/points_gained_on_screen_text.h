// A pooled pixel-font number showing the points of a collected drop: it appears where the drop
// was, rises and is given back to its pool at the top.
#pragma once

#include "platform/core/core.h"

namespace qm {

class PixelText;

class PointsGainedOnScreenText : public Component {
 public:
  PixelText* text = nullptr;  // on the same object, looked up on creation
  Vec3 targetPos;             // world position where the text stops
  float moveSpeed = 1.5f;     // units per second upwards
  float moveUpDistance = 1.5f;

  void onCreate() override;
  void onFrame() override;

  void ShowPoints(int points, Vec3 pos);
};

}  // namespace qm
