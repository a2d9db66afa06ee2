/*
 * Clears the level manager's tutorial flag on the player's first entry into the zone; other
 * colliders are ignored, and the zone's own sprite is hidden at start.
 */
#include "tutorial/tutorial_trigger_remove_stages.h"

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "run/level_manager.h"

namespace qm {

void TutorialTriggerRemoveStages::onStart() {
  if (auto* sr = object().GetComponent<SpriteRenderer>()) sr->SetEnabled(false);
}

void TutorialTriggerRemoveStages::onTriggerEnter(Collider2D& other) {
  if (triggered || !other.CompareTag("Player")) return;
  triggered = true;
  if (LevelManager* level = LevelManager::instance.get()) level->isTutorial = false;
}

}  // namespace qm
