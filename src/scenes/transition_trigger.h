// An invisible sweep shape that sets the order in which the panels turn: a circle that grows
// or shrinks, a box that crosses the screen, or a volume that moves through the panels' depth.
// Each touch of a panel hands it the sweep's state.
#pragma once

#include "platform/core/core.h"
#include "scenes/scene_transition_state.h"

namespace qm {

enum class TriggerType : int { Circle = 0, BoxLeftRight = 1, FullScreen = 2 };

class TransitionTrigger : public Component {
 public:
  TriggerType triggerType = TriggerType::Circle;  // scene-configured
  SceneTransitionState sceneState = SceneTransitionState::Idle;
  float speed = 1;                         // sweeps per second; scene-configured
  float timeLeft = 0;                      // the sweep's progress, 0 up to 1
  float extendedHorizontalScreenSize = 0;  // the sweep's reach in units

  void TriggerStart(SceneTransitionState state);
  void TriggerFinished();
  Routine DelayedSceneStateChange(SceneTransitionState state);

  void onFrame() override;
  void onTriggerEnter3D(Collider3D& other) override;
  void onTriggerExit3D(Collider3D& other) override;

 private:
  void TouchPanel(Collider3D& other);
};

}  // namespace qm
