// One square of the transition grid. Closed it faces the camera; open it is turned 90 degrees
// about its own diagonal and seen edge-on. It turns a fixed angle per physics step, so a turn
// lasts the same on every machine whatever the frame rate.
#pragma once

#include "platform/core/core.h"
#include "scenes/scene_transition_state.h"

namespace qm {

class TransitionTurnPanel : public Component {
 public:
  float turnSpeed = 0;  // degrees per physics step; template-configured
  SceneTransitionState sceneState = SceneTransitionState::Startup;
  float minWait = 0;  // seconds; template-configured
  float maxWait = 0;  // seconds; template-configured

  // The open pose: Euler (45, 90, 45), the quaternion (0.5, 0.5, 0, 0.7071).
  static Quat OpenPose();

  void onPhysicsStep() override;

  // Sets the state after a random wait (or after one frame). The sweep runs this on its own
  // object, so waits still pending when the sweeps switch off are dropped.
  Routine SetPanelTransitionState(SceneTransitionState state, bool randomDelay);
  SceneTransitionState GetState() const { return sceneState; }
};

}  // namespace qm
