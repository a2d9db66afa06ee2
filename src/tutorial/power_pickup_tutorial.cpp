#include "tutorial/power_pickup_tutorial.h"

#include "platform/physics/physics.h"
#include "run/collectibles.h"
#include "run/game_manager.h"
#include "run/level_manager.h"

namespace qm {

void PowerPickupTutorial::onCreate() { collectible = object().GetComponent<Collectibles>(); }

void PowerPickupTutorial::onTriggerEnter(Collider2D& other) {
  if (triggered || !other.CompareTag("Player")) return;
  if (GameManager* game = GameManager::instance.get()) game->TapPauseTutorial();
  triggered = true;
  if (LevelManager* level = LevelManager::instance.get()) level->SetLevelSpeed(gameSpeed);
}

void PowerPickupTutorial::onDisable() {
  GameManager* game = GameManager::instance.get();
  if (!triggered || !game) return;
  // The drop is also switched off when it is collected again or its stage goes; only the
  // pickup's own pause may be ended from here, never the swipe step's or the end's.
  if (game->gameState() != GameState::TapAndPickupTutorialPause) return;
  const int power = collectible ? collectible->power : 0;
  game->Invoke("ContinueTutorial", static_cast<float>(power) * kResumeDelayPerPower);
}

}  // namespace qm
