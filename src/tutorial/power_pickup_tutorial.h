// The power pickup step, on a water drop: the run waits in TapAndPickupTutorialPause while the
// drop flies into the power bar, and resumes by itself shortly after it arrives (or earlier on
// a tap). The default level speed comes back through the tap step's listener.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Collectibles;
class Collider2D;

class PowerPickupTutorial : public Component {
 public:
  Collectibles* collectible = nullptr;  // the drop on the same object
  bool triggered = false;
  float gameSpeed = 0;  // level speed while waiting; scene-configured

  // Seconds from the drop's arrival to the resumption, per unit of power it carries: the
  // units arrive one every 0.1 s, so the run goes on while the bar still fills.
  static constexpr float kResumeDelayPerPower = 0.05f;

  void onCreate() override;
  void onTriggerEnter(Collider2D& other) override;
  void onDisable() override;
};

}  // namespace qm
