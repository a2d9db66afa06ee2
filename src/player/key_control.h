// Keyboard and gamepad play during a run. The input layer turns the jump and teleport keys into
// fingers that the touch controls act on; this component puts those fingers down where the
// glimmet is (so a teleport's beam starts at it) and presses the hyper speed button on its keys
// while the button shows.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Player;
class HyperSpeedUI;

class KeyControl : public Component {
 public:
  Ref<Player> player;                  // looked up before the first frame
  Ref<HyperSpeedUI> hyperSpeedButton;  // scene-configured

  void onStart() override;
  void onFrame() override;
};

}  // namespace qm
