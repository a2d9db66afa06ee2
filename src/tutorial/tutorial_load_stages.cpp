/*
 * Asks the level manager for its first stages when the player enters the zone; the flag, set
 * before the call, limits this to one entry.
 */
#include "tutorial/tutorial_load_stages.h"

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "run/level_manager.h"

namespace qm {

void TutorialLoadStages::onStart() {
  if (auto* sr = object().GetComponent<SpriteRenderer>()) sr->SetEnabled(false);
}

void TutorialLoadStages::onTriggerEnter(Collider2D& other) {
  if (triggered || !other.CompareTag("Player")) return;
  triggered = true;
  if (LevelManager* level = LevelManager::instance.get()) level->AddFirstStages();
}

}  // namespace qm
