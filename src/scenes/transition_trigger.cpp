/*
 * Moves or resizes a trigger collider over the panel grid and passes its state to the panels it
 * touches. TriggerStart wakes the sweep, one physics step later the state is set and onFrame
 * begins to advance timeLeft, and at 1 TriggerFinished returns to Idle and tells the manager to
 * watch for resting panels.
 */
#include "scenes/transition_trigger.h"

#include "platform/physics/physics.h"
#include "scenes/transition_manager.h"
#include "scenes/transition_turn_panel.h"

namespace qm {

void TransitionTrigger::TriggerStart(SceneTransitionState state) {
  object().SetActive(true);
  // The overlaps of the first physics step come only from switching the collider on: they
  // still carry Idle, which leaves resting panels alone.
  StartRoutine(DelayedSceneStateChange(state));
  const TransitionManager* manager = TransitionManager::instance.get();
  const float gridWidth = manager ? manager->screenSize.x : 0;
  // A grid 315 game pixels wide gives 3.15 * 0.7 = 2.205 units, more than its half width of 1.575,
  // so the sweep reaches beyond the grid's sides.
  extendedHorizontalScreenSize = gridWidth * 0.01f * 0.7f;
}

void TransitionTrigger::TriggerFinished() {
  sceneState = SceneTransitionState::Idle;
  timeLeft = 0;
  if (TransitionManager* manager = TransitionManager::instance.get()) {
    manager->CheckPanelsIdle = true;
  }
}

Routine TransitionTrigger::DelayedSceneStateChange(SceneTransitionState state) {
  co_await NextPhysicsStep{};
  sceneState = state;
}

void TransitionTrigger::onFrame() {
  if (sceneState == SceneTransitionState::Idle) return;
  const bool opening = sceneState == SceneTransitionState::Loading;
  const float e = extendedHorizontalScreenSize;
  timeLeft += engine().deltaTime() * speed;
  const float p = timeLeft;
  switch (triggerType) {
    case TriggerType::Circle:
      if (Collider3D* sphere = object().GetComponent<Collider3D>()) {
        sphere->SetRadius(mathf::Lerp(0.01f, e, opening ? p : 1 - p));
      }
      break;
    case TriggerType::BoxLeftRight:
      // Opening runs from +e to -e, closing from -e to +e.
      transform().SetLocalPosition({mathf::Lerp(-e, e, opening ? 1 - p : p), 0, 1});
      break;
    case TriggerType::FullScreen:
      transform().SetLocalPosition({0, 0, mathf::Lerp(1.0f, 0.0f, p)});
      break;
  }
  if (timeLeft >= 1) TriggerFinished();
}

void TransitionTrigger::TouchPanel(Collider3D& other) {
  // Switching the sweep off ends its overlaps; an inactive sweep starts nothing.
  if (!isActiveAndEnabled() || !other.CompareTag("TransitionPanel")) return;
  TransitionTurnPanel* panel = other.object().GetComponent<TransitionTurnPanel>();
  if (!panel) return;
  const bool randomDelay = engine().random().Value() > 0.5f;
  StartRoutine(panel->SetPanelTransitionState(sceneState, randomDelay));
}

void TransitionTrigger::onTriggerEnter3D(Collider3D& other) { TouchPanel(other); }

void TransitionTrigger::onTriggerExit3D(Collider3D& other) {
  // A shrinking circle reaches panels by leaving them, so exits count too; the box has already
  // handed over its state on entering.
  if (triggerType == TriggerType::BoxLeftRight) return;
  TouchPanel(other);
}

}  // namespace qm
