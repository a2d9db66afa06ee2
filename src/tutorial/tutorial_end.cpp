/*
 * Ends the tutorial on the player's first entry into the zone: the closing message opens, the game
 * pauses and the level speed becomes 0. The zone's own sprite is hidden at start.
 */
#include "tutorial/tutorial_end.h"

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "screens/level_ui.h"

namespace qm {

void TutorialEnd::onStart() {
  if (auto* sr = object().GetComponent<SpriteRenderer>()) sr->SetEnabled(false);
}

void TutorialEnd::onTriggerEnter(Collider2D& other) {
  if (triggered || !other.CompareTag("Player")) return;
  if (LevelUI* ui = LevelUI::instance.get()) ui->ShowTutorialEndMessageBox();
  if (GameManager* game = GameManager::instance.get()) game->PauseGame();
  triggered = true;
  if (LevelManager* level = LevelManager::instance.get()) level->SetLevelSpeed(0);
}

}  // namespace qm
