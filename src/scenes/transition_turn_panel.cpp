/*
 * Turns a panel a little per physics step until the y component of its rotation shows that it has
 * arrived, then snaps to the exact pose and goes Idle. Startup is handled like closing, so a new
 * panel settles shut.
 */
#include "scenes/transition_turn_panel.h"

namespace qm {
namespace {

// The panel's diagonal, the axis it turns about.
const Vec3 kDiagonal = Vec3(1, 1, 0).Normalized();

}  // namespace

Quat TransitionTurnPanel::OpenPose() { return Quat::Euler(45, 90, 45); }

void TransitionTurnPanel::onPhysicsStep() {
  Transform& t = transform();
  const float q = t.localRotation().y;
  switch (sceneState) {
    case SceneTransitionState::Idle:
      return;
    case SceneTransitionState::Loading:
      // Here y is sin(angle / 2) * 0.7071, so 90 degrees gives 0.5. With turnSpeed 20 the panel
      // reaches 100 degrees, y about 0.54, and the next step snaps it back to 90.
      if (q < 0.5f) {
        t.SetLocalRotation(t.localRotation() * Quat::AngleAxis(turnSpeed, kDiagonal));
      } else {
        t.SetLocalRotation(OpenPose());
        sceneState = SceneTransitionState::Idle;
      }
      return;
    case SceneTransitionState::Unloading:
    case SceneTransitionState::Startup:
      if (q > 0) {
        t.SetLocalRotation(t.localRotation() * Quat::AngleAxis(-turnSpeed, kDiagonal));
      } else {
        t.SetLocalRotation(Quat::Identity());
        sceneState = SceneTransitionState::Idle;
      }
      return;
  }
}

Routine TransitionTurnPanel::SetPanelTransitionState(SceneTransitionState state, bool randomDelay) {
  // The panel may be destroyed during the wait, so afterwards it is reached only through the Ref.
  Ref<TransitionTurnPanel> self(this);
  if (randomDelay) {
    co_await WaitForSeconds{engine().random().Range(minWait, maxWait)};
  } else {
    co_await NextFrame{};
  }
  if (self) self->sceneState = state;
}

}  // namespace qm
