// Runs the scene's start-up actions one frame after the scene starts (the tutorial wires the
// HUD's close button there, once the HUD has shown it).
#pragma once

#include "platform/core/core.h"

namespace qm {

class TutorialCloseButton : public Component {
 public:
  Event<> onStartup;  // scene-configured

  void onStart() override;
  Routine LateStart();
};

}  // namespace qm
