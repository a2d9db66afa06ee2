// The bars that show how much of hyper speed is left, just inside the right edge of the view.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace qm {

class PixelCamera;

class HyperSpeedTimeBar : public Component {
 public:
  std::vector<Object*> bars;   // scene-configured, at least one
  float maxBarLength = 64;     // the bars' y scale at full time
  Vec3 defaultSize;            // the first bar's local scale on creation
  PixelCamera* cam = nullptr;  // the main camera's; scene-configured

  void ShowBar();
  void HideBar();
  // Nothing for a negative share.
  void SetBarLength(float percentage);
  Routine LateStart();

  void onCreate() override;
  void onStart() override;
};

}  // namespace qm
